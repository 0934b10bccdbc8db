// The shelf strip of favourite books and its add/remove button.
export function createShelfStrip() {
  return {
    refreshShelfButton() {},
  };
}
