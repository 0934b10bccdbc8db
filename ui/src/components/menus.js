// The main, display and settings menus, the page-cache budget controls, the
// help, key assignment and about pages, and the binding button. The key
// assignment page owns the keymap.
//
// Hears: displayModeChanged (fit and spread marks, the binding button),
// endBehaviorChanged (end-of-book marks), cacheUsageChanged (the usage bar).
// Dispatches: panelOpened, panelClosed ('menu', 'displayMenu',
// 'settingsMenu', 'help', 'keybind', 'about'). Actions: openFileDialog,
// openFolderDialog, openPanel, goToPage, toggleBookmark, toggleSpread,
// rotate, toggleBind, setFitMode, chooseEndBehavior, setCacheBudget. Does
// those six panels, assignCapturedKey and endKeyCapture.
import {
  ACTION_IDS,
  ACTION_LABELS,
  assignKey,
  copyDefaultKeymap,
  keyLabel,
  loadKeymap,
  storeKeymap,
} from '../state/keymap.js';
import { customBudgetMb, MB } from '../state/prefs.js';
import './menus.css';

// Dropdowns keep this far inside the viewer.
const EDGE_PX = 4;

function cell(text) {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
}

export function createMenus({ state, elements, storage, bus, actions }) {
  const { viewer, topbar, menu, displayMenu, settingsMenu, bindArrow, bindToggle } = elements;
  const { help, helpKbRows, keybind, keybindTable, about } = elements;
  const { cacheCustomRadio, cacheCustomMb, cacheUsageFill, cacheUsageText } = elements;
  let cacheUsage = { bytes: 0, budget: state.cacheBudget };
  state.keymap = loadKeymap(storage);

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
    const used = cacheUsage.bytes / MB;
    const budget = cacheUsage.budget / MB;
    cacheUsageFill.style.width = `${budget > 0 ? Math.min(100, (used / budget) * 100) : 0}%`;
    cacheUsageText.textContent = `${Math.round(used)} / ${Math.round(budget)} MB`;
  }

  const dropdowns = [
    { name: 'menu', dropdown: menu, button: elements.menuBtn },
    { name: 'displayMenu', dropdown: displayMenu, button: elements.displayMenuBtn },
    { name: 'settingsMenu', dropdown: settingsMenu, button: elements.settingsMenuBtn },
  ];

  const isShown = (dropdown) => !dropdown.classList.contains('hidden');

  function setShown({ name, dropdown }, show) {
    const was = isShown(dropdown);
    // The browser moves the focus out of a hidden field only at its next
    // frame; a key pressed before then would still be typed into the field.
    if (!show && dropdown.contains(document.activeElement)) document.activeElement.blur();
    dropdown.classList.toggle('hidden', !show);
    if (was !== show) bus.dispatch(show ? 'panelOpened' : 'panelClosed', { panel: name });
  }

  // At most one dropdown is open: opening one closes the others.
  function toggleDropdown(index, open) {
    const chosen = dropdowns[index];
    const show = open ?? !isShown(chosen.dropdown);
    if (!show) {
      setShown(chosen, false);
      return;
    }
    dropdowns.forEach((other, i) => {
      if (i !== index) setShown(other, false);
    });
    setShown(chosen, true);
    placeDropdown(chosen.dropdown, chosen.button);
    if (chosen.dropdown === settingsMenu) refreshCacheUsage();
  }

  const toggleMainMenu = (open) => toggleDropdown(0, open);
  const toggleDisplayMenu = (open) => toggleDropdown(1, open);
  const toggleSettingsMenu = (open) => toggleDropdown(2, open);
  const dropdownPanel = (index) => ({
    open: () => toggleDropdown(index, true),
    close: () => toggleDropdown(index, false),
    isOpen: () => isShown(dropdowns[index].dropdown),
  });

  function showDisplayMode({ fitMode, spreadMode, bindMode }) {
    for (const item of displayMenu.querySelectorAll('[data-fit]')) {
      item.classList.toggle('active', item.dataset.fit === fitMode);
    }
    for (const item of displayMenu.querySelectorAll('[data-act="spread"]')) {
      item.classList.toggle('active', spreadMode);
    }
    const rtl = bindMode === 'rtl';
    bindArrow.textContent = rtl ? '◀' : '▶';
    bindToggle.title = `綴じ方向を切り替え（現在：${rtl ? '右綴じ' : '左綴じ'}）`;
  }

  function showEndBehavior({ mode }) {
    for (const item of menu.querySelectorAll('[data-end]')) {
      item.classList.toggle('active', item.dataset.end === mode);
    }
  }

  function applyCustomBudget() {
    const mb = customBudgetMb(cacheCustomMb.value);
    cacheCustomMb.value = String(mb);
    actions.setCacheBudget(mb);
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
        else actions.setCacheBudget(Number(radio.dataset.mb));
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
    bus.dispatch('panelOpened', { panel: 'help' });
  }

  function closeHelp() {
    state.helpOpen = false;
    help.classList.add('hidden');
    bus.dispatch('panelClosed', { panel: 'help' });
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
    bus.dispatch('panelOpened', { panel: 'keybind' });
  }

  function closeKeybind() {
    state.keybindOpen = false;
    state.captureAction = null;
    keybind.classList.add('hidden');
    bus.dispatch('panelClosed', { panel: 'keybind' });
  }

  function endKeyCapture() {
    state.captureAction = null;
    renderKeybindTable();
  }

  // The key pressed while the page waits for one binds the waiting action.
  function assignCapturedKey(binding) {
    state.keymap = assignKey(state.keymap, state.captureAction, binding);
    storeKeymap(storage, state.keymap);
    endKeyCapture();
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
    bus.dispatch('panelOpened', { panel: 'about' });
  }

  function closeAbout() {
    state.aboutOpen = false;
    about.classList.add('hidden');
    bus.dispatch('panelClosed', { panel: 'about' });
  }

  // The menu items' data-act names.
  const items = {
    open: () => actions.openFileDialog(),
    openFolder: () => actions.openFolderDialog(),
    grid: () => actions.openPanel('grid'),
    texts: () => actions.openPanel('texts'),
    first: () => actions.goToPage(0),
    last: () => actions.goToPage(state.pageCount - 1),
    bookmarkToggle: () => actions.toggleBookmark(),
    bookmarkList: () => actions.openPanel('bookmarks'),
    spread: () => actions.toggleSpread(),
    rotate: () => actions.rotate(),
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
    if (end) actions.chooseEndBehavior(end);
    else if (fit) actions.setFitMode(fit);
    else if (Object.hasOwn(items, act)) {
      if (toggle) toggle(false);
      items[act]();
    }
  }

  menu.addEventListener('click', (event) => onMenuClick(event, toggleMainMenu));
  displayMenu.addEventListener('click', (event) => onMenuClick(event, null));
  settingsMenu.addEventListener('click', (event) => onMenuClick(event, toggleSettingsMenu));
  elements.menuBtn.addEventListener('click', () => toggleMainMenu());
  elements.displayMenuBtn.addEventListener('click', () => toggleDisplayMenu());
  elements.settingsMenuBtn.addEventListener('click', () => toggleSettingsMenu());
  bindToggle.addEventListener('click', () => actions.toggleBind());
  elements.helpClose.addEventListener('click', closeHelp);
  elements.keybindClose.addEventListener('click', closeKeybind);
  elements.keybindReset.addEventListener('click', resetKeymap);
  elements.aboutClose.addEventListener('click', closeAbout);
  bus.on('displayModeChanged', showDisplayMode);
  bus.on('endBehaviorChanged', showEndBehavior);
  bus.on('cacheUsageChanged', (usage) => {
    cacheUsage = usage;
    refreshCacheUsage();
  });
  showDisplayMode(state);
  // The behaviour in effect until a choice or the history says otherwise,
  // also when a book given at launch leaves the history unread.
  showEndBehavior({ mode: state.endBehavior });
  setupBudgetControls();

  return {
    panels: {
      menu: dropdownPanel(0),
      displayMenu: dropdownPanel(1),
      settingsMenu: dropdownPanel(2),
      help: { open: openHelp, close: closeHelp, isOpen: () => state.helpOpen },
      keybind: { open: openKeybind, close: closeKeybind, isOpen: () => state.keybindOpen },
      about: { open: openAbout, close: closeAbout, isOpen: () => state.aboutOpen },
    },
    assignCapturedKey,
    endKeyCapture,
  };
}
