// A stand-in for Chromium in the program tests: runs the real add-on (extension/background.js,
// which imports bookmarksync.js as Chromium's service worker does) in a Node.js context with a
// fake "chrome" API. Its bookmarks behave as Chromium's (ids "0" root, "1" Bookmarks bar,
// "2" Other bookmarks; the events fired as Chromium fires them), and its native messaging port
// really starts the host named by the host manifest in the profile folder, as Chromium does
// (the caller's origin as the argument, 4-byte little-endian length + UTF-8 JSON frames).
// The bookmarks and the add-on's IndexedDB values live in a JSON file of the profile, so that
// the browser side outlives a restart.
//
//   standin-browser.mjs --user-data-dir DIR --extension DIR [--state FILE]
//
// Prints "ready <add-on id>" once the add-on runs, then reads commands from standard input, one
// a line, and answers each with one line ("ok <json>" or "error <text>"):
//   bookmarks <method> [json arguments array]   chrome.bookmarks.<method>(...arguments), as the
//                                               user's own edit (the add-on sees its events)
//   profile                                     the profile id the add-on reports
//   tree                                        the whole bookmark tree (getTree)
//   state                                       {"connected", "host", "lastError"} of the port
//   close                                       closes the port and the browser ("ok")
"use strict";

import { spawn } from "node:child_process";
import { createHash, randomUUID } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { parseArgs } from "node:util";
import vm from "node:vm";

const HOST_MESSAGE_LIMIT = 1024 * 1024; // Chromium takes at most 1 MiB from a host
const HOST_KILL_DELAY_MS = 2000; // a host that outlives its closed pipes is ended then
const API_METHODS = ["get", "getTree", "getSubTree", "getChildren", "search", "create", "update", "move", "remove", "removeTree"];

// ---- The profile's file: bookmarks, next id, IndexedDB values, whether installed. ----

class ProfileFile {
    constructor(file) {
        this.file = file;
        this.data = null;
        try {
            this.data = JSON.parse(fs.readFileSync(file, "utf8"));
        } catch {
            this.data = null;
        }
        this.fresh = this.data === null;
        if (this.fresh) {
            const now = Date.now();
            const folder = (id, title, folderType) => ({
                id,
                title,
                dateAdded: now,
                dateGroupModified: now,
                folderType,
                children: [],
            });
            this.data = {
                nextId: 3,
                idb: {},
                root: {
                    id: "0",
                    title: "",
                    dateAdded: now,
                    dateGroupModified: now,
                    children: [
                        folder("1", "Bookmarks bar", "bookmarks-bar"),
                        folder("2", "Other bookmarks", "other"),
                    ],
                },
            };
            this.save();
        }
    }

    save() {
        const temporary = `${this.file}.new`;
        const fd = fs.openSync(temporary, "w");
        fs.writeSync(fd, JSON.stringify(this.data));
        fs.fsyncSync(fd);
        fs.closeSync(fd);
        fs.renameSync(temporary, this.file);
    }
}

// ---- A small event as the extension APIs have them. ----

class ApiEvent {
    constructor() {
        this.listeners = [];
    }
    addListener(listener) {
        this.listeners.push(listener);
    }
    removeListener(listener) {
        this.listeners = this.listeners.filter((l) => l !== listener);
    }
    hasListener(listener) {
        return this.listeners.includes(listener);
    }
    // Each listener runs on its own turn of the event loop, as a dispatched extension event.
    dispatch(...args) {
        for (const listener of [...this.listeners])
            setImmediate(() => {
                try {
                    listener(...args);
                } catch (error) {
                    console.error(`standin-browser: listener failed: ${error?.stack ?? error}`);
                }
            });
    }
}

// ---- chrome.bookmarks with Chromium's rules. ----

class Bookmarks {
    constructor(profile) {
        this.profile = profile;
        this.onCreated = new ApiEvent();
        this.onChanged = new ApiEvent();
        this.onMoved = new ApiEvent();
        this.onRemoved = new ApiEvent();
        this.onChildrenReordered = new ApiEvent();
        this.onImportBegan = new ApiEvent();
        this.onImportEnded = new ApiEvent();
        this.index();
    }

    get root() {
        return this.profile.data.root;
    }

    // id -> {node, parent}
    index() {
        this.nodes = new Map();
        const walk = (node, parent) => {
            this.nodes.set(node.id, { node, parent });
            for (const child of node.children ?? []) walk(child, node);
        };
        walk(this.root, null);
    }

    find(id) {
        const entry = this.nodes.get(String(id));
        if (!entry) throw new Error("Can't find bookmark for id.");
        return entry;
    }

    static isPermanent(id) {
        return id === "0" || id === "1" || id === "2";
    }

    // The API's form of a node; children (recursively) when asked.
    view(node, parent, recurse) {
        const out = { id: node.id, title: node.title, dateAdded: node.dateAdded, syncing: false };
        if (parent) {
            out.parentId = parent.id;
            out.index = parent.children.indexOf(node);
        }
        if (node.url !== undefined) {
            out.url = node.url;
            out.dateLastUsed = node.dateLastUsed ?? node.dateAdded;
        } else {
            out.dateGroupModified = node.dateGroupModified;
            if (node.folderType) out.folderType = node.folderType;
            if (recurse)
                out.children = node.children.map((child) => this.view(child, node, true));
        }
        return out;
    }

    static canonicalUrl(url) {
        try {
            return new URL(String(url)).href;
        } catch {
            throw new Error("Invalid URL.");
        }
    }

    changed() {
        this.profile.save();
    }

    // Each method answers as a promise (and a callback when one is given).
    async get(idOrList) {
        const ids = Array.isArray(idOrList) ? idOrList : [idOrList];
        return ids.map((id) => {
            const { node, parent } = this.find(id);
            return this.view(node, parent, false);
        });
    }

    async getTree() {
        return [this.view(this.root, null, true)];
    }

    async getSubTree(id) {
        const { node, parent } = this.find(id);
        return [this.view(node, parent, true)];
    }

    async getChildren(id) {
        const { node } = this.find(id);
        if (node.url !== undefined) return [];
        return node.children.map((child) => this.view(child, node, false));
    }

    async search(query) {
        const text = typeof query === "string" ? query : (query?.query ?? query?.title ?? "");
        const out = [];
        for (const { node, parent } of this.nodes.values())
            if (parent && (node.title.includes(text) || (node.url ?? "").includes(text)))
                out.push(this.view(node, parent, false));
        return out;
    }

    async create(details = {}) {
        const parentId = details.parentId !== undefined ? String(details.parentId) : "2";
        const entry = this.nodes.get(parentId);
        if (!entry || entry.node.url !== undefined)
            throw new Error("Can't find parent bookmark for id.");
        if (parentId === "0") throw new Error("Can't modify the root bookmark folders.");
        const parent = entry.node;
        const index = details.index ?? parent.children.length;
        if (!Number.isInteger(index) || index < 0 || index > parent.children.length)
            throw new Error("Index out of bounds.");
        const now = Date.now();
        const node = { id: String(this.profile.data.nextId++), title: String(details.title ?? ""), dateAdded: now };
        if (details.url !== undefined && details.url !== null) {
            node.url = Bookmarks.canonicalUrl(details.url);
            node.dateLastUsed = 0;
        } else {
            node.dateGroupModified = now;
            node.children = [];
        }
        parent.children.splice(index, 0, node);
        parent.dateGroupModified = now;
        this.nodes.set(node.id, { node, parent });
        this.changed();
        const view = this.view(node, parent, false);
        this.onCreated.dispatch(node.id, view);
        return view;
    }

    async update(id, changes = {}) {
        const { node, parent } = this.find(id);
        if (Bookmarks.isPermanent(node.id)) throw new Error("Can't modify the root bookmark folders.");
        if (changes.url !== undefined && node.url === undefined)
            throw new Error("Can't set URL of a bookmark folder.");
        const url = changes.url !== undefined ? Bookmarks.canonicalUrl(changes.url) : undefined;
        if (changes.title !== undefined) node.title = String(changes.title);
        if (url !== undefined) node.url = url;
        this.changed();
        const info = { title: node.title };
        if (node.url !== undefined) info.url = node.url;
        this.onChanged.dispatch(node.id, info);
        return this.view(node, parent, false);
    }

    async move(id, destination = {}) {
        const { node, parent: oldParent } = this.find(id);
        if (Bookmarks.isPermanent(node.id)) throw new Error("Can't modify the root bookmark folders.");
        const newParentId = destination.parentId !== undefined ? String(destination.parentId) : oldParent.id;
        const target = this.nodes.get(newParentId);
        if (!target || target.node.url !== undefined)
            throw new Error("Can't find parent bookmark for id.");
        if (newParentId === "0") throw new Error("Can't modify the root bookmark folders.");
        for (let at = target; at; at = at.parent ? this.nodes.get(at.parent.id) : null)
            if (at.node === node) throw new Error("Can't move a folder to its descendant.");
        const newParent = target.node;
        const index = destination.index ?? newParent.children.length;
        if (!Number.isInteger(index) || index < 0 || index > newParent.children.length)
            throw new Error("Index out of bounds.");
        const oldIndex = oldParent.children.indexOf(node);
        // Chromium's model leaves a node where it is when it would land in its own place, and
        // fires nothing then.
        if (newParent === oldParent && (index === oldIndex || index === oldIndex + 1))
            return this.view(node, oldParent, false);
        oldParent.children.splice(oldIndex, 1);
        const finalIndex = newParent === oldParent && index > oldIndex ? index - 1 : index;
        newParent.children.splice(finalIndex, 0, node);
        const now = Date.now();
        oldParent.dateGroupModified = now;
        newParent.dateGroupModified = now;
        this.nodes.set(node.id, { node, parent: newParent });
        this.changed();
        this.onMoved.dispatch(node.id, {
            parentId: newParent.id,
            index: finalIndex,
            oldParentId: oldParent.id,
            oldIndex,
        });
        return this.view(node, newParent, false);
    }

    removeNode(id, recursive) {
        const { node, parent } = this.find(id);
        if (Bookmarks.isPermanent(node.id)) throw new Error("Can't modify the root bookmark folders.");
        if (!recursive && node.url === undefined && node.children.length)
            throw new Error("Can't remove non-empty folder (use recursive to force).");
        const index = parent.children.indexOf(node);
        const removed = this.view(node, parent, true);
        parent.children.splice(index, 1);
        parent.dateGroupModified = Date.now();
        const forget = (n) => {
            this.nodes.delete(n.id);
            for (const child of n.children ?? []) forget(child);
        };
        forget(node);
        this.changed();
        this.onRemoved.dispatch(node.id, { parentId: parent.id, index, node: removed });
    }

    async remove(id) {
        this.removeNode(id, false);
    }

    async removeTree(id) {
        this.removeNode(id, true);
    }
}

// Every method of the namespace answers as Chromium's: a promise, or the callback when given
// (runtime.lastError set while it runs on failure).
function withCallbacks(target, runtime) {
    return new Proxy(target, {
        get(object, name) {
            const value = object[name];
            if (typeof value !== "function" || name === "constructor") return value;
            return (...args) => {
                const callback = typeof args.at(-1) === "function" ? args.pop() : null;
                const promise = (async () => value.apply(object, args))();
                // Chromium answers after the events it fired for the change.
                const answered = promise.then(
                    (result) => new Promise((resolve) => setImmediate(() => setImmediate(() => resolve(result)))),
                );
                if (!callback) return answered;
                answered.then(
                    (result) => callback(result),
                    (error) => {
                        runtime.lastError = { message: String(error?.message ?? error) };
                        try {
                            callback();
                        } finally {
                            runtime.lastError = undefined;
                        }
                    },
                );
                return undefined;
            };
        },
    });
}

// ---- IndexedDB, as far as the add-on uses it: one database, one object store of values. ----

function fakeIndexedDB(profile) {
    const later = (work) => setImmediate(work);
    return {
        open(name, version) {
            const request = { result: null, error: null };
            later(() => {
                const databases = profile.data.idb;
                const isNew = !databases[name];
                const stored = (databases[name] ??= { version, stores: {} });
                const db = {
                    close() {},
                    createObjectStore(store) {
                        stored.stores[store] ??= {};
                        profile.save();
                    },
                    transaction(store, mode) {
                        const tx = { oncomplete: null, onerror: null, error: null };
                        const values = stored.stores[store];
                        let failed = false;
                        let changed = false;
                        tx.objectStore = () => ({
                            get(key) {
                                const r = { result: undefined };
                                r.result = values?.[key];
                                return r;
                            },
                            add(value, key) {
                                const r = { result: undefined };
                                if (mode !== "readwrite" || !values || key in values) {
                                    failed = true;
                                    tx.error = new Error("ConstraintError");
                                } else {
                                    values[key] = value;
                                    r.result = key;
                                    changed = true;
                                }
                                return r;
                            },
                            put(value, key) {
                                if (mode === "readwrite" && values) {
                                    values[key] = value;
                                    changed = true;
                                }
                                return { result: key };
                            },
                        });
                        later(() => {
                            if (changed && !failed) profile.save();
                            if (failed) tx.onerror?.();
                            else tx.oncomplete?.();
                        });
                        return tx;
                    },
                };
                request.result = db;
                if (isNew) request.onupgradeneeded?.();
                request.onsuccess?.();
            });
            return request;
        },
    };
}

// ---- Native messaging as Chromium does it. ----

function chromiumAddonId(manifest) {
    const key = Buffer.from(manifest.key, "base64");
    const hash = createHash("sha256").update(key).digest("hex").slice(0, 32);
    return [...hash].map((c) => String.fromCharCode("a".charCodeAt(0) + parseInt(c, 16))).join("");
}

class NativeMessaging {
    constructor(userDataDir, origin, runtime) {
        this.folders = [path.join(userDataDir, "NativeMessagingHosts")];
        const config = process.env.XDG_CONFIG_HOME || path.join(process.env.HOME ?? "", ".config");
        this.folders.push(path.join(config, "chromium", "NativeMessagingHosts"));
        this.origin = origin;
        this.runtime = runtime;
        this.ports = new Set();
    }

    manifestOf(name) {
        for (const folder of this.folders) {
            try {
                const manifest = JSON.parse(fs.readFileSync(path.join(folder, `${name}.json`), "utf8"));
                if (manifest.name === name && manifest.type === "stdio" && path.isAbsolute(manifest.path ?? ""))
                    return manifest;
            } catch {
                // not there: the next folder
            }
        }
        return null;
    }

    connect(name) {
        const port = {
            name,
            onMessage: new ApiEvent(),
            onDisconnect: new ApiEvent(),
            postMessage: (message) => this.post(port, message),
            disconnect: () => this.close(port, null, false),
            sender: undefined,
        };
        port.state = { child: null, input: Buffer.alloc(0), open: true };
        this.ports.add(port);
        const manifest = this.manifestOf(name);
        if (!manifest) {
            setImmediate(() => this.close(port, "Specified native messaging host not found.", true));
            return port;
        }
        if (!(manifest.allowed_origins ?? []).includes(this.origin)) {
            setImmediate(() => this.close(port, "Access to the specified native messaging host is forbidden.", true));
            return port;
        }
        const child = spawn(manifest.path, [this.origin], {
            cwd: path.dirname(manifest.path),
            stdio: ["pipe", "pipe", "inherit"],
        });
        port.state.child = child;
        child.on("error", () => this.close(port, "Failed to start native messaging host.", true));
        child.stdin.on("error", () => {});
        child.stdout.on("data", (chunk) => this.receive(port, chunk));
        child.stdout.on("end", () => this.close(port, "Native host has exited.", true));
        child.on("exit", () => {
            port.state.exited = true;
        });
        return port;
    }

    receive(port, chunk) {
        const state = port.state;
        state.input = Buffer.concat([state.input, chunk]);
        while (state.open && state.input.length >= 4) {
            const size = state.input.readUInt32LE(0);
            if (size > HOST_MESSAGE_LIMIT) {
                this.close(port, "Error when communicating with the native messaging host.", true);
                return;
            }
            if (state.input.length < 4 + size) return;
            const body = state.input.subarray(4, 4 + size).toString("utf8");
            state.input = state.input.subarray(4 + size);
            let message;
            try {
                message = JSON.parse(body);
            } catch {
                this.close(port, "Error when communicating with the native messaging host.", true);
                return;
            }
            port.onMessage.dispatch(message, port);
        }
    }

    post(port, message) {
        if (!port.state.open) throw new Error("Attempting to use a disconnected port object");
        const body = Buffer.from(JSON.stringify(message), "utf8");
        const prefix = Buffer.alloc(4);
        prefix.writeUInt32LE(body.length, 0);
        port.state.child?.stdin.write(Buffer.concat([prefix, body]));
    }

    // Closes the port: the host's pipes are closed and, should it stay, it is ended later.
    // The add-on hears of it only when the other side closed it.
    close(port, error, notify) {
        const state = port.state;
        if (!state.open) return;
        state.open = false;
        this.ports.delete(port);
        const child = state.child;
        if (child) {
            child.stdin.end();
            if (!state.exited) {
                const timer = setTimeout(() => {
                    if (!state.exited) child.kill("SIGTERM");
                }, HOST_KILL_DELAY_MS);
                child.on("exit", () => clearTimeout(timer));
            }
        }
        if (notify)
            setImmediate(() => {
                for (const listener of [...port.onDisconnect.listeners]) {
                    this.runtime.lastError = error ? { message: error } : undefined;
                    try {
                        listener(port);
                    } catch (e) {
                        console.error(`standin-browser: listener failed: ${e?.stack ?? e}`);
                    } finally {
                        this.runtime.lastError = undefined;
                    }
                }
            });
    }

    // Closes every port and waits until their hosts ended.
    async closeAll() {
        const children = [...this.ports].map((p) => p.state.child).filter((c) => c && c.exitCode === null && c.signalCode === null);
        const ended = children.map((c) => new Promise((resolve) => c.once("exit", resolve)));
        for (const port of [...this.ports]) this.close(port, null, false);
        await Promise.all(ended);
    }
}

// ---- The browser. ----

function options() {
    const { values } = parseArgs({
        options: {
            "user-data-dir": { type: "string" },
            extension: { type: "string" },
            state: { type: "string" },
        },
    });
    if (!values["user-data-dir"] || !values.extension) {
        console.error("usage: standin-browser.mjs --user-data-dir DIR --extension DIR [--state FILE]");
        process.exit(2);
    }
    return values;
}

async function main() {
    const opts = options();
    const userDataDir = path.resolve(opts["user-data-dir"]);
    const extensionDir = path.resolve(opts.extension);
    fs.mkdirSync(userDataDir, { recursive: true });
    const profile = new ProfileFile(opts.state ? path.resolve(opts.state) : path.join(userDataDir, "standin-browser.json"));
    const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, "manifest.json"), "utf8"));
    const addonId = chromiumAddonId(manifest);

    const runtime = {
        id: addonId,
        lastError: undefined,
        onInstalled: new ApiEvent(),
        onStartup: new ApiEvent(),
        onMessage: new ApiEvent(),
        getManifest: () => manifest,
        getURL: (p) => `chrome-extension://${addonId}/${String(p).replace(/^\//, "")}`,
    };
    const messaging = new NativeMessaging(userDataDir, `chrome-extension://${addonId}/`, runtime);
    runtime.connectNative = (name) => messaging.connect(name);
    const bookmarks = new Bookmarks(profile);
    const chrome = {
        runtime,
        bookmarks: withCallbacks(bookmarks, runtime),
        action: { onClicked: new ApiEvent() },
        contextMenus: {
            onClicked: new ApiEvent(),
            removeAll: (done) => setImmediate(() => done?.()),
            create: (item, done) => {
                setImmediate(() => done?.());
                return item.id;
            },
        },
        windows: {
            WINDOW_ID_CURRENT: -2,
            getAll: async () => [],
            get: async () => null,
            getLastFocused: async () => {
                throw new Error("No last-focused window");
            },
        },
    };

    const context = vm.createContext({
        chrome,
        console,
        setTimeout,
        clearTimeout,
        setInterval,
        clearInterval,
        queueMicrotask,
        crypto: { randomUUID },
        navigator: {
            userAgent: `Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/${process.versions.v8.split(".")[0]}.0.0.0 Safari/537.36`,
            userAgentData: { brands: [{ brand: "Chromium", version: "0" }] },
        },
        indexedDB: fakeIndexedDB(profile),
        fetch: async () => {
            throw new TypeError("Failed to fetch");
        },
        AbortSignal,
        btoa,
        atob,
        URL,
    });
    const load = (file) =>
        vm.runInContext(fs.readFileSync(path.join(extensionDir, file), "utf8"), context, { filename: file });
    // The service worker's importScripts: each script runs in the worker's global scope.
    context.importScripts = (...files) => files.forEach(load);
    load(manifest.background.service_worker);
    // The first start of a profile installs the add-on; every later one is a browser start.
    if (profile.fresh) runtime.onInstalled.dispatch({ reason: "install" });
    else runtime.onStartup.dispatch();

    const commands = {
        async bookmarks(rest) {
            const [method, ...json] = rest.split(" ");
            if (!API_METHODS.includes(method))
                return "error usage: bookmarks <method> [json arguments array]";
            const args = json.length ? JSON.parse(json.join(" ")) : [];
            const result = await chrome.bookmarks[method](...(Array.isArray(args) ? args : [args]));
            return `ok ${JSON.stringify(result ?? null)}`;
        },
        async profile() {
            return `ok ${JSON.stringify(await context.bookmarkSync.profile())}`;
        },
        async tree() {
            return `ok ${JSON.stringify(await bookmarks.getTree())}`;
        },
        async state() {
            const state = context.tessel.state();
            const ports = [...messaging.ports];
            return `ok ${JSON.stringify({
                connected: state.connected,
                host: ports[0]?.state.child?.pid ?? 0,
                lastError: state.lastError,
            })}`;
        },
    };

    await context.bookmarkSync.profile();
    process.stdout.write(`ready ${addonId}\n`);

    const input = readline.createInterface({ input: process.stdin, terminal: false });
    let queue = Promise.resolve();
    const finish = async () => {
        await messaging.closeAll();
        profile.save();
        process.exit(0);
    };
    input.on("line", (line) => {
        queue = queue.then(async () => {
            const text = line.trim();
            if (!text) return;
            const space = text.indexOf(" ");
            const name = space < 0 ? text : text.slice(0, space);
            const rest = space < 0 ? "" : text.slice(space + 1);
            if (name === "close") {
                process.stdout.write("ok\n");
                await finish();
                return;
            }
            let answer;
            try {
                answer = commands[name] ? await commands[name](rest) : `error unknown command ${name}`;
            } catch (error) {
                answer = `error ${String(error?.message ?? error)}`;
            }
            process.stdout.write(`${answer.replace(/\n/g, " ")}\n`);
        });
    });
    input.on("close", () => {
        queue = queue.then(finish);
    });
}

main().catch((error) => {
    console.error(`standin-browser: ${error?.stack ?? error}`);
    process.exit(1);
});
