// Tessel add-on: the browser's side of the two-way synchronization of bookmarks. Loaded before
// background.js (Firefox lists both scripts; the Chromium service worker imports this one). It
// names its browser and profile, sends the bookmark tree in parts that fit the host's limit,
// reports the bookmarks API's events and applies the changes Tessel sends, without reporting
// those changes back as the user's.
"use strict";

const bookmarkSync = (() => {
    const api = globalThis.browser ?? globalThis.chrome;
    const PROFILE_KEY = "tesselProfileId";
    // The host takes at most 1 MiB from the add-on in one message; texts are counted in UTF-16
    // units, at most 3 bytes each in UTF-8.
    const PART_BUDGET = Math.floor((1024 * 1024) / 3) - 1024;
    const EVENT_DELAY_MS = 50;
    // How long an applied change waits for the browser's event that reports it.
    const ECHO_WINDOW_MS = 10000;

    let profileId = null;
    let pending = [];
    let flushTimer = null;
    let applying = 0;
    // Events expected because we made the change: [{type, id, until}].
    let expected = [];
    let sendMessage = () => false;

    // The profile's id lives in the add-on's IndexedDB (kept with the profile, and needing no
    // permission of its own).
    function idb(mode, work) {
        return new Promise((resolve, reject) => {
            const open = indexedDB.open("tessel", 1);
            open.onupgradeneeded = () => open.result.createObjectStore("values");
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
                const db = open.result;
                const tx = db.transaction("values", mode);
                const request = work(tx.objectStore("values"));
                tx.oncomplete = () => {
                    db.close();
                    resolve(request.result);
                };
                tx.onerror = () => {
                    db.close();
                    reject(tx.error);
                };
            };
        });
    }

    async function profile() {
        if (profileId) return profileId;
        const stored = await idb("readonly", (store) => store.get(PROFILE_KEY));
        if (stored) {
            profileId = stored;
            return profileId;
        }
        const fresh = crypto.randomUUID();
        await idb("readwrite", (store) => store.add(fresh, PROFILE_KEY)).catch(() => {});
        profileId = (await idb("readonly", (store) => store.get(PROFILE_KEY))) ?? fresh;
        return profileId;
    }

    async function browserName() {
        if (api.runtime.getBrowserInfo) {
            const info = await api.runtime.getBrowserInfo();
            return info?.name ?? "Firefox";
        }
        const agent = navigator.userAgent ?? "";
        if (navigator.brave) return "Brave";
        if (agent.includes("Edg/")) return "Microsoft Edge";
        if (agent.includes("Vivaldi")) return "Vivaldi";
        const brands = navigator.userAgentData?.brands ?? [];
        if (brands.some((b) => b.brand === "Google Chrome")) return "Google Chrome";
        return "Chromium";
    }

    function nodeOf(node) {
        const entry = {
            id: node.id,
            parentId: node.parentId ?? "",
            title: node.title ?? "",
            dateAdded: node.dateAdded ?? 0,
        };
        if (node.url !== undefined) entry.url = node.url;
        if (node.type === "separator") entry.separator = true;
        if (node.unmodifiable) entry.fixed = true;
        return entry;
    }

    // The folder and everything below it in tree order (children in their order).
    function flatten(root) {
        const out = [];
        const stack = [root];
        while (stack.length) {
            const node = stack.pop();
            out.push(nodeOf(node));
            const children = node.children ?? [];
            for (let i = children.length - 1; i >= 0; i -= 1) stack.push(children[i]);
        }
        return out;
    }

    // Splits the entries into parts, each within PART_BUDGET once sent.
    function parts(entries) {
        const out = [];
        let part = [];
        let cost = 0;
        for (const entry of entries) {
            const size = JSON.stringify(entry).length + 1;
            if (part.length && cost + size > PART_BUDGET) {
                out.push(part);
                part = [];
                cost = 0;
            }
            if (size > PART_BUDGET) continue; // a single entry too large to send (a huge data: URL)
            part.push(entry);
            cost += size;
        }
        out.push(part);
        return out;
    }

    async function hello(message) {
        return [
            {
                command: "bookmarks-hello",
                id: message.id,
                browser: await browserName(),
                profile: await profile(),
            },
        ];
    }

    async function tree(message) {
        let root;
        if (message.folder) [root] = await api.bookmarks.getSubTree(String(message.folder));
        else [root] = await api.bookmarks.getTree();
        const all = parts(flatten(root));
        return all.map((nodes, part) => ({
            command: "bookmarks-tree",
            id: message.id,
            profile: profileId,
            part,
            done: part === all.length - 1,
            nodes,
        }));
    }

    function expect(type, id) {
        expected.push({ type, id, until: Date.now() + ECHO_WINDOW_MS });
    }

    // Whether the event reports a change we made ourselves; such an event is consumed.
    function isEcho(event) {
        const now = Date.now();
        expected = expected.filter((entry) => entry.until > now);
        const at = expected.findIndex((e) => e.type === event.type && e.id === event.id);
        if (at < 0) return false;
        expected.splice(at, 1);
        return true;
    }

    async function applyOne(op, created) {
        const parentId =
            op.parentOp !== undefined ? created[op.parentOp] : op.parentId ? String(op.parentId) : undefined;
        switch (op.op) {
            case "create": {
                const details = { parentId, title: op.title ?? "" };
                if (op.index !== undefined) details.index = op.index;
                if (op.url !== undefined) details.url = op.url;
                const node = await api.bookmarks.create(details);
                expect("created", node.id);
                return node.id;
            }
            case "update": {
                const changes = { title: op.title ?? "" };
                if (op.url !== undefined) changes.url = op.url;
                expect("changed", String(op.id));
                await api.bookmarks.update(String(op.id), changes);
                return String(op.id);
            }
            case "move": {
                const id = op.idOp !== undefined ? created[op.idOp] : String(op.id);
                const destination = { parentId };
                if (op.index !== undefined) destination.index = op.index;
                expect("moved", id);
                await api.bookmarks.move(id, destination);
                return id;
            }
            case "remove": {
                expect("removed", String(op.id));
                await api.bookmarks.removeTree(String(op.id));
                return String(op.id);
            }
        }
        throw new Error(`unknown operation ${op.op}`);
    }

    async function apply(message) {
        const results = [];
        const created = [];
        applying += 1;
        try {
            for (const op of message.ops ?? []) {
                try {
                    const id = await applyOne(op, created);
                    created.push(id);
                    results.push({ id });
                } catch (error) {
                    created.push(null);
                    results.push({ error: String(error?.message ?? error) });
                }
            }
        } finally {
            applying -= 1;
        }
        return [{ command: "bookmarks-applied", id: message.id, profile: profileId, results }];
    }

    function flush() {
        flushTimer = null;
        if (applying > 0) {
            flushTimer = setTimeout(flush, EVENT_DELAY_MS);
            return;
        }
        const events = pending.filter((event) => !isEcho(event));
        pending = [];
        if (!events.length || !profileId) return;
        for (const chunk of parts(events))
            if (chunk.length)
                sendMessage({ command: "bookmarks-changed", profile: profileId, events: chunk });
    }

    function report(event) {
        pending.push(event);
        if (flushTimer === null) flushTimer = setTimeout(flush, EVENT_DELAY_MS);
    }

    // The bookmarks API's listeners are added once, however often start runs (at install and
    // again when the script loads): twice would report every change twice.
    let listening = false;

    function listen() {
        if (listening) return;
        listening = true;
        const events = api.bookmarks;
        events.onCreated.addListener((id, node) => {
            const event = {
                type: "created",
                id,
                parentId: node.parentId,
                index: node.index,
                title: node.title ?? "",
                dateAdded: node.dateAdded ?? 0,
            };
            if (node.url !== undefined) event.url = node.url;
            if (node.type === "separator") event.separator = true;
            report(event);
        });
        events.onRemoved.addListener((id, info) =>
            report({ type: "removed", id, parentId: info.parentId, index: info.index }),
        );
        events.onChanged.addListener((id, info) => {
            const event = { type: "changed", id, title: info.title ?? "" };
            if (info.url !== undefined) event.url = info.url;
            report(event);
        });
        events.onMoved.addListener((id, info) =>
            report({
                type: "moved",
                id,
                parentId: info.parentId,
                index: info.index,
                oldParentId: info.oldParentId,
                oldIndex: info.oldIndex,
            }),
        );
        events.onChildrenReordered?.addListener((id, info) =>
            report({ type: "reordered", id, children: info.childIds ?? [] }),
        );
    }

    const handlers = {
        "bookmarks-hello": hello,
        "bookmarks-tree": tree,
        "bookmarks-apply": apply,
    };

    // Answers a host request that belongs to the synchronization; false for any other message.
    function handle(port, message) {
        const handler = handlers[message?.request];
        if (!handler) return false;
        (async () => {
            await profile();
            let answers;
            try {
                answers = await handler(message);
            } catch (error) {
                answers = [
                    {
                        command: "bookmarks-error",
                        id: message.id,
                        profile: profileId,
                        error: String(error?.message ?? error),
                    },
                ];
            }
            for (const answer of answers) {
                try {
                    port.postMessage(answer);
                } catch {
                    return; // the port closed meanwhile
                }
            }
        })();
        return true;
    }

    function start(send) {
        sendMessage = send;
        profile().catch(() => {});
        listen();
    }

    return { handle, start, hello, tree, apply, profile };
})();
globalThis.bookmarkSync = bookmarkSync;
