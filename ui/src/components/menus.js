// The main, display and settings menus, the help, key assignment and about
// pages, and the binding button.
export function createMenus({ state, elements }) {
  return {
    updateBindButton() {
      elements.bindArrow.textContent = state.bindMode === 'rtl' ? '◀' : '▶';
    },
    refreshCacheUsage() {},
    setupBudgetControls() {},
    toggleMainMenu() {},
    toggleDisplayMenu() {},
    toggleSettingsMenu() {},
    openHelp() {},
    closeHelp() {},
    closeKeybind() {},
    renderKeybindTable() {},
    closeAbout() {},
  };
}
