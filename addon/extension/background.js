// Tessel add-on background: runs as the service worker in Chromium-family browsers and as the
// event page in Firefox. It keeps one port to the native host "org.ombrix.tessel" open, sends
// the pages the user adds through it and answers the host's requests for the open pages.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;

// The bookmark synchronization (bookmarksync.js): Firefox loads it as an earlier background
// script, the Chromium service worker imports it here.
if (typeof importScripts === "function" && typeof bookmarkSync === "undefined")
    importScripts("bookmarksync.js");

const HOST_NAME = "org.ombrix.tessel";
const FIRST_RETRY_MS = 1000;
const LAST_RETRY_MS = 60000;
const STABLE_PORT_MS = 5000;

const MENU_ADD_PAGE = "tessel-add-page";
const MENU_ADD_LINK = "tessel-add-link";
const MENU_ADD_ALL_TABS = "tessel-add-all-tabs";
const MENU_SHOW = "tessel-show";

// The live channel to the native host: one port, reconnected with a doubling delay.
const channel = {
    port: null,
    retryDelay: FIRST_RETRY_MS,
    retryTimer: null,
    stableTimer: null,
    lastError: "",
};

function resetBackOff() {
    channel.retryDelay = FIRST_RETRY_MS;
}

function scheduleReconnect() {
    if (channel.retryTimer !== null) return;
    const delay = channel.retryDelay;
    channel.retryDelay = Math.min(channel.retryDelay * 2, LAST_RETRY_MS);
    channel.retryTimer = setTimeout(() => {
        channel.retryTimer = null;
        connect();
    }, delay);
}

function connect() {
    if (channel.port) return channel.port;
    if (channel.retryTimer !== null) {
        clearTimeout(channel.retryTimer);
        channel.retryTimer = null;
    }
    let port;
    try {
        port = api.runtime.connectNative(HOST_NAME);
    } catch (error) {
        channel.lastError = String(error?.message ?? error);
        scheduleReconnect();
        return null;
    }
    channel.port = port;
    port.onMessage.addListener((message) => {
        resetBackOff();
        handleHostMessage(port, message);
    });
    port.onDisconnect.addListener(() => {
        // Chromium reports why through runtime.lastError (reading it also keeps it from being
        // logged as unchecked); Firefox through port.error.
        const error = api.runtime.lastError ?? port.error;
        channel.lastError = error ? String(error.message ?? error) : "";
        if (channel.port === port) channel.port = null;
        clearTimeout(channel.stableTimer);
        channel.stableTimer = null;
        scheduleReconnect();
    });
    clearTimeout(channel.stableTimer);
    channel.stableTimer = setTimeout(() => {
        channel.stableTimer = null;
        if (channel.port === port) resetBackOff();
    }, STABLE_PORT_MS);
    return port;
}

// At start-up: connects unless a port is open or a new try is already due.
function connectUnlessWaiting() {
    if (channel.retryTimer === null) connect();
}

// Sends one message to the host, connecting first when the port is down.
function send(message) {
    const port = connect();
    if (!port) return false;
    try {
        port.postMessage(message);
        return true;
    } catch (error) {
        channel.lastError = String(error?.message ?? error);
        return false;
    }
}

function pageOf(tab) {
    return { url: tab.url, title: tab.title || tab.url };
}

function sendPages(pages) {
    if (pages.length === 0) return false;
    return send({ command: "addurls", urls: pages });
}

function addPage(tab) {
    if (!tab || tab.incognito || !tab.url) return false;
    return sendPages([pageOf(tab)]);
}

function addLink(info, tab) {
    if (!info?.linkUrl || tab?.incognito) return false;
    const title = info.linkText || info.selectionText || info.linkUrl;
    return sendPages([{ url: info.linkUrl, title }]);
}

async function addAllTabs(windowId) {
    const id = windowId ?? api.windows.WINDOW_ID_CURRENT;
    const win = await api.windows.get(id, { populate: true });
    if (!win || win.incognito) return false;
    return sendPages(win.tabs.filter((tab) => tab.url).map(pageOf));
}

function show() {
    return send({ command: "show" });
}

// The focused window is the one the user used last: the browser is usually not focused while
// Tessel asks, and some browsers mark every window focused when none has the focus.
async function focusedWindowId(windows) {
    try {
        const last = await api.windows.getLastFocused({ windowTypes: ["normal"] });
        if (last && windows.some((win) => win.id === last.id)) return last.id;
    } catch {
        // No window at all; fall back to the flags.
    }
    return windows.find((win) => win.focused)?.id ?? null;
}

// scope "active": the active tab of every normal window; "all": every tab of every normal
// window. The focused window comes first; private windows are never reported.
async function collectPages(scope) {
    const all = await api.windows.getAll({ populate: true, windowTypes: ["normal"] });
    const windows = all.filter((win) => win.type === "normal" && !win.incognito);
    const focusedId = await focusedWindowId(windows);
    windows.sort((a, b) => Number(b.id === focusedId) - Number(a.id === focusedId));
    const pages = [];
    for (const win of windows) {
        const tabs = [...(win.tabs ?? [])].sort((a, b) => a.index - b.index);
        for (const tab of tabs) {
            if (!tab.url || tab.incognito) continue;
            if (scope !== "all" && !tab.active) continue;
            pages.push({
                url: tab.url,
                title: tab.title ?? "",
                windowTitle: win.title ?? "",
                focused: win.id === focusedId && tab.active,
            });
        }
    }
    return pages;
}

// The host passes at most 1 MiB of an answer on to Tessel: a page that no longer fits is left
// out (a huge data: URL, say), the focused window's pages coming first. Lengths are counted in UTF-16 units, at most 3 bytes each in
// UTF-8, so the real answer stays within the limit.
const ANSWER_LIMIT_BYTES = 1024 * 1024;

function fitAnswer(pages) {
    let budget = Math.floor(ANSWER_LIMIT_BYTES / 3) - 100;
    const kept = [];
    for (const page of pages) {
        const cost = JSON.stringify(page).length + 1;
        if (cost > budget) continue;
        budget -= cost;
        kept.push(page);
    }
    return kept;
}

async function handleHostMessage(port, message) {
    if (bookmarkSync.handle(port, message)) return;
    if (message?.request !== "pages") return;
    const scope = message.scope === "all" ? "all" : "active";
    let pages;
    try {
        pages = await collectPages(scope);
    } catch (error) {
        channel.lastError = String(error?.message ?? error);
        pages = [];
    }
    try {
        port.postMessage({ command: "pages", id: message.id, pages: fitAnswer(pages) });
    } catch (error) {
        // The port closed while the pages were collected.
        channel.lastError = String(error?.message ?? error);
    }
}

let menusMade = 0;

function createMenus() {
    api.contextMenus.removeAll(() => {
        void api.runtime.lastError;
        const items = [
            { id: MENU_ADD_PAGE, title: "Add page to Tessel", contexts: ["page"] },
            { id: MENU_ADD_LINK, title: "Add link to Tessel", contexts: ["link"] },
            {
                id: MENU_ADD_ALL_TABS,
                title: "Add all tabs to Tessel",
                contexts: ["page", "action"],
            },
            { id: MENU_SHOW, title: "Show Tessel", contexts: ["action", "page"] },
        ];
        menusMade = 0;
        for (const item of items) {
            api.contextMenus.create(item, () => {
                const error = api.runtime.lastError;
                if (error) channel.lastError = String(error.message ?? error);
                else menusMade += 1;
            });
        }
    });
}

function onMenuClicked(info, tab) {
    switch (info.menuItemId) {
        case MENU_ADD_PAGE:
            return tessel.addPage(tab);
        case MENU_ADD_LINK:
            return tessel.addLink(info, tab);
        case MENU_ADD_ALL_TABS:
            return tessel.addAllTabs(tab?.windowId);
        case MENU_SHOW:
            return tessel.show();
    }
    return false;
}

const tessel = {
    addPage,
    addLink,
    addAllTabs,
    show,
    collectPages,
    state: () => ({
        connected: channel.port !== null,
        retryDelay: channel.retryDelay,
        lastError: channel.lastError,
        menus: menusMade,
    }),
};
globalThis.tessel = tessel;

api.action.onClicked.addListener((tab) => tessel.addPage(tab));
api.contextMenus.onClicked.addListener(onMenuClicked);
api.runtime.onInstalled.addListener(() => {
    createMenus();
    bookmarkSync.start(send);

connectUnlessWaiting();
});
api.runtime.onStartup.addListener(connectUnlessWaiting);

bookmarkSync.start(send);

connectUnlessWaiting();
