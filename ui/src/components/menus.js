// The main, display and settings menus, the page-cache budget controls, the
// help, key assignment and about pages, and the binding button. What the menu
// items do belongs to other components and is reached through `hooks`.
import { ACTION_IDS, ACTION_LABELS, copyDefaultKeymap, keyLabel, storeKeymap } from '../state/keymap.js';
import { customBudgetMb, MB } from '../state/prefs.js';
import './menus.css';

// Dropdowns keep this far inside the viewer.
const EDGE_PX = 4;

function cell(text) {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
}

export function createMenus({ state, elements, storage, hooks }) {
  const { viewer, topbar, menu, displayMenu, settingsMenu, bindArrow, bindToggle } = elements;
  const { help, helpKbRows, keybind, keybindTable, about } = elements;
  const { cacheCustomRadio, cacheCustomMb, cacheUsageFill, cacheUsageText } = elements;

  // Right after the menu is shown, in the viewer's coordinates.
  function placeDropdown(dropdown, button) {
    dropdown.style.right = '';
    dropdown.style.bottom = '';
    const box = viewer.getBoundingClientRect();
    const top = Math.max(EDGE_PX, topbar.getBoundingClientRect().bottom - box.top + EDGE_PX);
    const maxLeft = Math.max(EDGE_PX, viewer.clientWidth - dropdown.offsetWidth - EDGE_PX);
    const left = Math.min(Math.max(EDGE_PX, button.getBoundingClientRect().left - box.left), maxLeft);
    dropdown.style.top = `${top}px`;
    dropdown.style.left = `${left}px`;
  }

  function refreshCacheUsage() {
    if (settingsMenu.classList.contains('hidden')) return;
    const used = hooks.cacheBytes() / MB;
    const budget = state.cacheBudget / MB;
    cacheUsageFill.style.width = `${budget > 0 ? Math.min(100, (used / budget) * 100) : 0}%`;
    cacheUsageText.textContent = `${Math.round(used)} / ${Math.round(budget)} MB`;
  }

  const dropdowns = [
    { dropdown: menu, button: elements.menuBtn },
    { dropdown: displayMenu, button: elements.displayMenuBtn },
    { dropdown: settingsMenu, button: elements.settingsMenuBtn },
  ];

  // At most one dropdown is open: opening one closes the others.
  function toggleDropdown(index, open) {
    const { dropdown, button } = dropdowns[index];
    const show = open ?? dropdown.classList.contains('hidden');
    dropdown.classList.toggle('hidden', !show);
    if (!show) return;
    dropdowns.forEach((other, i) => {
      if (i !== index) other.dropdown.classList.add('hidden');
    });
    placeDropdown(dropdown, button);
    if (dropdown === settingsMenu) refreshCacheUsage();
  }

  const toggleMainMenu = (open) => toggleDropdown(0, open);
  const toggleDisplayMenu = (open) => toggleDropdown(1, open);
  const toggleSettingsMenu = (open) => toggleDropdown(2, open);

  function updateBindButton() {
    const rtl = state.bindMode === 'rtl';
    bindArrow.textContent = rtl ? '◀' : '▶';
    bindToggle.title = `綴じ方向を切り替え（現在：${rtl ? '右綴じ' : '左綴じ'}）`;
  }

  function applyCustomBudget() {
    const mb = customBudgetMb(cacheCustomMb.value);
    cacheCustomMb.value = String(mb);
    hooks.setCacheBudget(mb);
  }

  function setupBudgetControls() {
    const mb = state.cacheBudget / MB;
    const radios = [...settingsMenu.querySelectorAll('input[name="cache-preset"]')];
    const preset = radios.find((radio) => radio !== cacheCustomRadio && radio.dataset.mb === String(mb));
    if (preset) {
      preset.checked = true;
    } else {
      cacheCustomRadio.checked = true;
      cacheCustomMb.value = String(mb);
    }
    if (cacheCustomMb.value === '') cacheCustomMb.value = String(mb);
    for (const radio of radios) {
      radio.addEventListener('change', () => {
        if (radio === cacheCustomRadio) applyCustomBudget();
        else hooks.setCacheBudget(Number(radio.dataset.mb));
      });
    }
    cacheCustomMb.addEventListener('change', () => {
      if (cacheCustomRadio.checked) applyCustomBudget();
    });
    refreshCacheUsage();
  }

  function openHelp() {
    state.helpOpen = true;
    helpKbRows.replaceChildren(
      ...ACTION_IDS.map((id) => {
        const row = document.createElement('tr');
        row.append(cell(keyLabel(state.keymap[id])), cell(ACTION_LABELS[id]));
        return row;
      }),
    );
    help.classList.remove('hidden');
  }

  function closeHelp() {
    state.helpOpen = false;
    help.classList.add('hidden');
  }

  function keybindRow(id) {
    const waiting = state.captureAction === id;
    const binding = state.keymap[id];
    const key = document.createElement('span');
    key.className = 'keybind-key';
    key.classList.toggle('unset', !binding?.key);
    key.textContent = waiting ? 'キーを押してください…' : keyLabel(binding);
    const change = document.createElement('button');
    change.className = 'keybind-change-btn';
    change.classList.toggle('waiting', waiting);
    change.textContent = waiting ? 'キャンセル' : '変更';
    change.addEventListener('click', () => {
      state.captureAction = waiting ? null : id;
      renderKeybindTable();
    });
    const row = document.createElement('tr');
    const keyCell = document.createElement('td');
    const buttonCell = document.createElement('td');
    keyCell.append(key);
    buttonCell.append(change);
    row.append(cell(ACTION_LABELS[id]), keyCell, buttonCell);
    return row;
  }

  function renderKeybindTable() {
    keybindTable.replaceChildren(...ACTION_IDS.map(keybindRow));
  }

  function openKeybind() {
    state.keybindOpen = true;
    state.captureAction = null;
    renderKeybindTable();
    keybind.classList.remove('hidden');
  }

  function closeKeybind() {
    state.keybindOpen = false;
    state.captureAction = null;
    keybind.classList.add('hidden');
  }

  function resetKeymap() {
    state.keymap = copyDefaultKeymap();
    storeKeymap(storage, state.keymap);
    state.captureAction = null;
    renderKeybindTable();
  }

  function openAbout() {
    state.aboutOpen = true;
    about.classList.remove('hidden');
  }

  function closeAbout() {
    state.aboutOpen = false;
    about.classList.add('hidden');
  }

  const actions = {
    open: () => hooks.openFileDialog(),
    openFolder: () => hooks.openFolderDialog(),
    grid: () => hooks.openGrid(),
    texts: () => hooks.enclosedTexts(),
    first: () => hooks.goToPage(0),
    last: () => hooks.goToPage(state.pageCount - 1),
    bookmarkToggle: () => hooks.toggleBookmark(),
    bookmarkList: () => hooks.openBookmarkPanel(),
    spread: () => hooks.toggleSpread(),
    rotate: () => hooks.rotateView(),
    help: openHelp,
    keybind: openKeybind,
    about: openAbout,
  };

  // Choices (end of book, fit) and the display menu's items leave their menu
  // open; the other items close theirs. Labels, separators and the budget
  // controls do nothing here.
  function onMenuClick(event, toggle) {
    const item = event.target.closest('[data-act], [data-end], [data-fit]');
    if (!item) return;
    const { act, end, fit } = item.dataset;
    if (end) hooks.chooseEndBehavior(end);
    else if (fit) hooks.setFitMode(fit);
    else if (Object.hasOwn(actions, act)) {
      if (toggle) toggle(false);
      actions[act]();
    }
  }

  menu.addEventListener('click', (event) => onMenuClick(event, toggleMainMenu));
  displayMenu.addEventListener('click', (event) => onMenuClick(event, null));
  settingsMenu.addEventListener('click', (event) => onMenuClick(event, toggleSettingsMenu));
  elements.menuBtn.addEventListener('click', () => toggleMainMenu());
  elements.displayMenuBtn.addEventListener('click', () => toggleDisplayMenu());
  elements.settingsMenuBtn.addEventListener('click', () => toggleSettingsMenu());
  bindToggle.addEventListener('click', () => hooks.toggleBind());
  elements.helpClose.addEventListener('click', closeHelp);
  elements.keybindClose.addEventListener('click', closeKeybind);
  elements.keybindReset.addEventListener('click', resetKeymap);
  elements.aboutClose.addEventListener('click', closeAbout);

  return {
    toggleMainMenu,
    toggleDisplayMenu,
    toggleSettingsMenu,
    updateBindButton,
    refreshCacheUsage,
    setupBudgetControls,
    openHelp,
    closeHelp,
    closeKeybind,
    renderKeybindTable,
    closeAbout,
  };
}
