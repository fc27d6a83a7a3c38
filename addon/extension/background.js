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

// The site icon of a tab goes with its page, as base64 in "icon". The host drops an icon over
// 64 KiB and a message over 8 MiB, so the icons of one message share a budget and those beyond it
// are left out (the pages are sent all the same).
const ICON_LIMIT_BYTES = 64 * 1024;
const ICON_BUDGET_CHARS = 4 * 1024 * 1024;
const ICON_TIMEOUT_MS = 3000;
const NO_ICON_PAGE = "https://tessel.invalid/";

// The response's body when it is at most limit bytes, else null; read in parts so that a larger
// body is never held whole.
async function readBounded(response, limit) {
    if (!response.ok || !response.body) return null;
    if (Number(response.headers.get("content-length")) > limit) return null;
    const reader = response.body.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
            reader.cancel().catch(() => {});
            return null;
        }
        parts.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return total > 0 ? bytes : null;
}

async function fetchBounded(url) {
    try {
        const response = await fetch(url, { signal: AbortSignal.timeout(ICON_TIMEOUT_MS) });
        return await readBounded(response, ICON_LIMIT_BYTES);
    } catch {
        return null;
    }
}

function base64Of(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
        binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
}

// Chromium's stored icon of a page (permission "favicon", read from the add-on's own
// "_favicon/" address): no trip to the site. It answers with its default icon for a page it has
// none of, which is known by comparing.
const faviconApi = { base: null, none: undefined };

async function storedIcon(pageUrl) {
    if (!(api.runtime.getManifest().permissions ?? []).includes("favicon")) return null;
    faviconApi.base ??= api.runtime.getURL("/_favicon/");
    const iconOf = (url) =>
        fetchBounded(`${faviconApi.base}?pageUrl=${encodeURIComponent(url)}&size=32`);
    if (faviconApi.none === undefined) {
        const none = await iconOf(NO_ICON_PAGE);
        faviconApi.none = none ? base64Of(none) : null;
    }
    const bytes = await iconOf(pageUrl);
    if (!bytes) return null;
    const text = base64Of(bytes);
    return text === faviconApi.none ? null : text;
}

// The tab's icon as base64, or null, never from the network: Firefox gives it as a data: address,
// Chromium from its icon store. (The icon's own address would be a trip to the site, which the
// browser refuses an add-on without the site's leave anyway.)
async function iconOf(tab) {
    const url = tab.favIconUrl ?? "";
    try {
        if (url.startsWith("data:")) {
            if (url.length > (ICON_LIMIT_BYTES * 4) / 3 + 256) return null;
            const bytes = await fetchBounded(url);
            return bytes ? base64Of(bytes) : null;
        }
        if (!url || !/^https?:/i.test(tab.url)) return null;
        return await storedIcon(tab.url);
    } catch (error) {
        channel.lastError = String(error?.message ?? error);
        return null;
    }
}

// The pages of the tabs with their icons, within the budget.
async function pagesWithIcons(tabs) {
    const icons = await Promise.all(tabs.map((tab) => iconOf(tab)));
    let budget = ICON_BUDGET_CHARS;
    return tabs.map((tab, i) => {
        const page = pageOf(tab);
        const icon = icons[i];
        if (icon && icon.length <= budget) {
            budget -= icon.length;
            page.icon = icon;
        }
        return page;
    });
}

function sendPages(pages) {
    if (pages.length === 0) return false;
    return send({ command: "addurls", urls: pages });
}

async function addPage(tab) {
    if (!tab || tab.incognito || !tab.url) return false;
    return sendPages(await pagesWithIcons([tab]));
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
    return sendPages(await pagesWithIcons(win.tabs.filter((tab) => tab.url)));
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
async function collectPages(scope, withIcons = false) {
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
                ...(withIcons ? { tab } : {}),
            });
        }
    }
    if (withIcons) {
        const icons = await Promise.all(pages.map((page) => iconOf(page.tab)));
        pages.forEach((page, i) => {
            delete page.tab;
            if (icons[i]) page.icon = icons[i];
        });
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
        const plain = { ...page };
        delete plain.icon;
        const cost = JSON.stringify(plain).length + 1;
        if (cost > budget) continue;
        budget -= cost;
        kept.push(page);
    }
    // The pages' icons in what is left, the focused window's first; the others go without.
    for (const page of kept) {
        if (!page.icon) continue;
        const cost = page.icon.length + 10;
        if (cost > budget) delete page.icon;
        else budget -= cost;
    }
    return kept;
}

async function handleHostMessage(port, message) {
    if (bookmarkSync.handle(port, message)) return;
    if (message?.request !== "pages") return;
    const scope = message.scope === "all" ? "all" : "active";
    let pages;
    try {
        // The active tabs (the pages Tessel adds from the browser) bring their icons.
        pages = await collectPages(scope, scope === "active");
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
    iconOf,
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
