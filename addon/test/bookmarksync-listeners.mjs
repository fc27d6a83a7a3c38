// The add-on's bookmark listeners are added once, however often bookmarkSync.start runs (at
// install and again when the background script loads): each change is reported once.
// Run: node addon/test/bookmarksync-listeners.mjs (exit 0 when it holds, 1 when not).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const listeners = { onCreated: [], onChanged: [], onMoved: [], onRemoved: [], onChildrenReordered: [] };
const event = (name) => ({ addListener: (f) => listeners[name].push(f) });
const sent = [];
// Enough of IndexedDB for the profile id: one store of values, answered on the next turn.
const values = new Map();
const database = {
    transaction() {
        const tx = {
            objectStore: () => ({
                get(key) {
                    const request = { result: values.get(key) };
                    setTimeout(() => tx.oncomplete?.());
                    return request;
                },
                add(value, key) {
                    values.set(key, value);
                    setTimeout(() => tx.oncomplete?.());
                    return { result: key };
                },
            }),
        };
        return tx;
    },
    close() {},
};
const context = {
    chrome: {
        bookmarks: Object.fromEntries(Object.keys(listeners).map((name) => [name, event(name)])),
    },
    indexedDB: {
        open() {
            const request = { result: database };
            setTimeout(() => request.onsuccess?.());
            return request;
        },
    },
    crypto: { randomUUID: () => "profile" },
    setTimeout,
    clearTimeout,
    console,
};
context.globalThis = context;
const source = readFileSync(
    fileURLToPath(new URL("../extension/bookmarksync.js", import.meta.url)),
    "utf8",
);
vm.runInNewContext(source, context);
const send = (message) => {
    sent.push(message);
    return true;
};
context.bookmarkSync.start(send);
context.bookmarkSync.start(send);
await context.bookmarkSync.profile();
for (const f of listeners.onChanged) f("7", { title: "renamed" });
await new Promise((resolve) => setTimeout(resolve, 300));
const reported = sent.flatMap((m) => m.events ?? []).filter((e) => e.type === "changed");
if (listeners.onChanged.length !== 1 || reported.length !== 1) {
    console.error(
        `listeners added ${listeners.onChanged.length} times, the change reported ${reported.length} times`,
    );
    process.exit(1);
}
console.log("one listener, one report");
