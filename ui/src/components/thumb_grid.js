// The thumbnail grid overlay.
export function createThumbGrid() {
  return {
    openGrid() {},
    closeGrid() {},
    stepThumbSize() {},
  };
}
