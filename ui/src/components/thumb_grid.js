// The thumbnail grid overlay.
export function createThumbGrid() {
  return {
    closeGrid() {},
  };
}
