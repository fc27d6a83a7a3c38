#!/usr/bin/env node
// Starts Chromium or Firefox headless with the Tessel add-on loaded and a fresh profile, and runs
// the add-on's handlers on command, for the program tests.
//
//   browser-driver.mjs --browser chromium|firefox --profile DIR --extension DIR [--binary PATH]
//                      [--window]
//
// --window (Chromium only): a real window on $DISPLAY instead of headless.
//
// Reads one command a line on standard input and answers one line on standard output, "ok ..."
// or "error <why>"; prints "ready <add-on id>" once the add-on's background runs:
//   open <url>                                  "ok <title>" once the page has loaded
//   tab <url>, window <url>                     the same in a new tab or window, made active
//   action                                      the toolbar button, for the active tab
//   menu page|link|alltabs|show [url text...]   a context menu entry
//   pages active|all                            "ok <json>": what the add-on answers the host
//   state                                       "ok <json>": the add-on's port state
//   favicon                                     "ok <url>": the active tab's favIconUrl, "" without
//   tabicon                                     "ok <base64>": the icon the add-on sends with the
//                                               active tab's page, "" without
//   bookmarks <method> [json arguments array]   "ok <json>": bookmarks.<method>(...arguments)
//                                               (getTree, create, update, move, removeTree...)
//   profile                                     "ok <json>": the profile id the add-on reports
//   fill <folder id> <folders> <per folder> [first]
//                                               that many folders of that many bookmarks made in
//                                               the folder ("Page I of folder F",
//                                               https://example.org/F/I; F from first), "ok <count>"
//   reorder <folder id> <json ids>              Firefox: the folder's children put in that order
//                                               as the Library's sort does (onChildrenReordered)
//   close                                       closes the browser, "ok", exits
// End of input closes the browser too. Diagnostics go to standard error.
//
// Chromium reads native host manifests from DIR/NativeMessagingHosts; Firefox runs with HOME=DIR
// and reads DIR/.mozilla/native-messaging-hosts (its profile is DIR/firefox-profile).
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

import { MarionetteClient } from "./marionette.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const START_TIMEOUT_MS = 60000;
const CLOSE_TIMEOUT_MS = 20000;
const COMMAND_TIMEOUT_MS = 30000;

function diagnose(...parts) {
    process.stderr.write(`browser-driver: ${parts.join(" ")}\n`);
}

function oneLine(text) {
    return String(text).replace(/[\r\n]+/g, " ");
}

function withTimeout(promise, ms, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

function killGroup(pid) {
    if (!pid) return;
    try {
        process.kill(-pid, "SIGKILL");
    } catch {
        try {
            process.kill(pid, "SIGKILL");
        } catch {
            // Already gone.
        }
    }
}

// Code run in the add-on's background as the body of an async function; it returns a value that
// JSON can carry. ACTIVE_TAB finds the active tab of the browser's window.
const ACTIVE_TAB = `
    const api = globalThis.browser ?? globalThis.chrome;
    let [tab] = await api.tabs.query({ active: true, lastFocusedWindow: true });
    if (!tab) [tab] = await api.tabs.query({ active: true, windowType: "normal" });
    if (!tab) throw new Error("no active tab");`;

class ChromiumSession {
    constructor(options) {
        this.options = options;
        this.browser = null;
        this.page = null;
        this.extensionId = null;
        this.pid = null;
    }

    async start() {
        const { default: puppeteer } = await import("puppeteer-core");
        const extension = path.resolve(this.options.extension);
        this.browser = await puppeteer.launch({
            executablePath: this.options.binary ?? "/usr/lib/chromium/chromium",
            ignoreDefaultArgs: true,
            pipe: true,
            handleSIGINT: false,
            handleSIGTERM: false,
            handleSIGHUP: false,
            defaultViewport: null,
            timeout: START_TIMEOUT_MS,
            args: [
                // With --window the browser shows a real window on $DISPLAY (an Xvfb of the test).
                ...(this.options.window
                    ? ["--ozone-platform=x11", "--disable-gpu", "--window-size=900,700"]
                    : ["--headless"]),
                "--no-sandbox",
                `--user-data-dir=${path.resolve(this.options.profile)}`,
                `--load-extension=${extension}`,
                `--disable-extensions-except=${extension}`,
                "--no-first-run",
                "--no-default-browser-check",
                "--disable-background-networking",
                "--disable-component-update",
                "--disable-default-apps",
                "--disable-sync",
                "--disable-breakpad",
                "--disable-client-side-phishing-detection",
                "--disable-domain-reliability",
                "--disable-search-engine-choice-screen",
                "--disable-dev-shm-usage",
                "--metrics-recording-only",
                "--no-pings",
                "--no-service-autorun",
                "--password-store=basic",
                "--disable-features=DisableLoadExtensionCommandLineSwitch,Translate," +
                    "MediaRouter,OptimizationHints,AutofillServerCommunication",
                "about:blank",
            ],
        });
        this.pid = this.browser.process()?.pid ?? null;
        const target = await this.browser.waitForTarget(
            (t) =>
                t.type() === "service_worker" &&
                t.url().startsWith("chrome-extension://") &&
                t.url().endsWith("/background.js"),
            { timeout: START_TIMEOUT_MS },
        );
        this.extensionId = new URL(target.url()).host;
        this.page = (await this.browser.pages())[0] ?? (await this.browser.newPage());
        await this.waitForBackground();
        return this.extensionId;
    }

    async waitForBackground() {
        const deadline = Date.now() + START_TIMEOUT_MS;
        for (;;) {
            try {
                if (await this.evaluate("return typeof tessel === 'object';")) return;
            } catch (error) {
                if (Date.now() > deadline) throw error;
            }
            if (Date.now() > deadline) throw new Error("the add-on's background did not start");
            await sleep(100);
        }
    }

    async worker() {
        const target = await this.browser.waitForTarget(
            (t) =>
                t.type() === "service_worker" &&
                t.url() === `chrome-extension://${this.extensionId}/background.js`,
            { timeout: COMMAND_TIMEOUT_MS },
        );
        return target.worker();
    }

    async evaluate(body) {
        const worker = await this.worker();
        const text = await worker.evaluate(
            `(async () => JSON.stringify(await (async () => { ${body} })()))()`,
        );
        return text === undefined ? undefined : JSON.parse(text);
    }

    async open(url) {
        await this.page.goto(url, { waitUntil: "load", timeout: COMMAND_TIMEOUT_MS });
        return this.page.title();
    }

    // Opens url in a new tab of the current window, or in a new window; it becomes the active
    // tab that the other commands use.
    async openNew(url, kind) {
        let page;
        if (kind === "window") {
            const session = await this.browser.target().createCDPSession();
            const { targetId } = await session.send("Target.createTarget", {
                url: "about:blank",
                newWindow: true,
            });
            await session.detach();
            const target = await this.browser.waitForTarget((t) => t._targetId === targetId);
            page = await target.page();
        } else {
            page = await this.browser.newPage();
        }
        await page.bringToFront();
        this.page = page;
        return this.open(url);
    }

    linkInfo(url, text) {
        // Chromium gives no link text, only the selected text.
        return { menuItemId: "tessel-add-link", linkUrl: url, selectionText: text || undefined };
    }

    async close() {
        const browser = this.browser;
        this.browser = null;
        if (!browser) return;
        await withTimeout(browser.close(), CLOSE_TIMEOUT_MS, "closing Chromium").catch((error) => {
            diagnose(error.message, "- killing it");
            killGroup(this.pid);
        });
        this.pid = null;
    }

    kill() {
        killGroup(this.pid);
        this.pid = null;
        this.browser = null;
    }
}

function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Runs code in the background page. The page lives in the extension process, so a frame script
// is loaded into it; it evaluates the code in a sandbox over the page's window (the page's CSP
// forbids eval) and sends the JSON text back.
const FIREFOX_EVALUATE = `
const [addonId, body, reply] = arguments;
return (async () => {
const extension = WebExtensionPolicy.getByID(addonId)?.extension;
if (!extension) throw new Error("the add-on is not installed");
if (!extension.backgroundContext) {
    await extension.wakeupBackground?.();
}
const context = extension.backgroundContext;
if (!context?.xulBrowser) throw new Error("the add-on's background is not running");
const messageManager = context.xulBrowser.messageManager;
const code = "(async () => JSON.stringify(await (async () => { " + body + " })()))()";
return new Promise((resolve) => {
    const listener = (message) => {
        messageManager.removeMessageListener(reply, listener);
        resolve(message.data);
    };
    messageManager.addMessageListener(reply, listener);
    const script = \`(async () => {
        try {
            const sandbox = Cu.Sandbox(content, { sandboxPrototype: content, wantXrays: false });
            const text = await Cu.evalInSandbox(\${JSON.stringify(code)}, sandbox);
            sendAsyncMessage(\${JSON.stringify(reply)}, { text });
        } catch (error) {
            sendAsyncMessage(\${JSON.stringify(reply)}, { error: String(error) });
        }
    })();\`;
    messageManager.loadFrameScript("data:," + encodeURIComponent(script), false);
});
})();`;

class FirefoxSession {
    constructor(options) {
        this.options = options;
        this.webExt = null;
        this.exited = null;
        this.marionette = null;
        this.context = null;
        this.extensionId = null;
        this.replies = 0;
    }

    async start() {
        const home = path.resolve(this.options.profile);
        const profile = path.join(home, "firefox-profile");
        const extension = path.resolve(this.options.extension);
        const manifest = JSON.parse(fs.readFileSync(path.join(extension, "manifest.json"), "utf8"));
        this.addonId = manifest.browser_specific_settings.gecko.id;
        const port = await freePort();
        const prefs = {
            "marionette.port": port,
            "browser.shell.checkDefaultBrowser": false,
            "datareporting.policy.dataSubmissionEnabled": false,
            "toolkit.telemetry.reportingpolicy.firstRun": false,
            "browser.aboutwelcome.enabled": false,
            "browser.startup.homepage_override.mstone": "ignore",
            "browser.newtabpage.enabled": false,
            "browser.safebrowsing.malware.enabled": false,
            "browser.safebrowsing.phishing.enabled": false,
            "network.captive-portal-service.enabled": false,
            "network.connectivity-service.enabled": false,
            "extensions.getAddons.cache.enabled": false,
            "app.normandy.enabled": false,
            "media.gmp-manager.updateEnabled": false,
        };
        const args = [
            path.join(HERE, "node_modules", "web-ext", "bin", "web-ext.js"),
            "run",
            `--source-dir=${extension}`,
            `--firefox=${this.options.binary ?? "/usr/bin/firefox-esr"}`,
            `--firefox-profile=${profile}`,
            "--profile-create-if-missing",
            "--keep-profile-changes",
            "--no-reload",
            "--no-input",
            "--arg=-headless",
            "--arg=--marionette",
            "--arg=-remote-allow-system-access",
            ...Object.entries(prefs).map(([name, value]) => `--pref=${name}=${value}`),
        ];
        const env = { ...process.env, HOME: home, MOZ_HEADLESS: "1" };
        this.webExt = spawn(process.execPath, args, {
            env,
            detached: true,
            stdio: ["ignore", "pipe", "pipe"],
        });
        this.exited = new Promise((resolve) => this.webExt.on("exit", resolve));
        this.webExt.on("exit", () => {
            this.webExt = null;
        });
        const lastLines = [];
        for (const stream of [this.webExt.stdout, this.webExt.stderr]) {
            readline.createInterface({ input: stream }).on("line", (line) => {
                diagnose("web-ext:", line);
                lastLines.push(line);
                if (lastLines.length > 3) lastLines.shift();
            });
        }
        const started = Date.now();
        const exitedEarly = this.exited.then((code) => {
            throw new Error(`web-ext exited with ${code}: ${lastLines.join(" / ")}`);
        });
        exitedEarly.catch(() => {});
        this.marionette = await Promise.race([
            MarionetteClient.connect(port, started + START_TIMEOUT_MS),
            exitedEarly,
        ]);
        await this.marionette.request("WebDriver:NewSession", { capabilities: {} });
        const deadline = started + START_TIMEOUT_MS;
        for (;;) {
            try {
                this.extensionId = await this.evaluate(
                    "return typeof tessel === 'object' ? (globalThis.browser ?? globalThis.chrome).runtime.id : null;",
                );
                if (this.extensionId) return this.extensionId;
            } catch (error) {
                if (Date.now() > deadline) throw error;
            }
            if (Date.now() > deadline) throw new Error("the add-on's background did not start");
            await sleep(200);
        }
    }

    async setContext(context) {
        if (this.context === context) return;
        await this.marionette.request("Marionette:SetContext", { value: context });
        this.context = context;
    }

    async evaluate(body) {
        await this.setContext("chrome");
        const reply = `TesselDriver:reply:${++this.replies}`;
        const { value } = await this.marionette.request("WebDriver:ExecuteScript", {
            script: FIREFOX_EVALUATE,
            args: [this.addonId, body, reply],
        });
        if (value.error) throw new Error(value.error);
        return value.text === undefined ? undefined : JSON.parse(value.text);
    }

    // The Library's sort: the folder's children in the given order, in one change that the
    // bookmarks API reports as onChildrenReordered.
    async reorder(folder, children) {
        await this.setContext("chrome");
        const { value } = await this.marionette.request("WebDriver:ExecuteScript", {
            script:
                "const [folder, children] = arguments;" +
                'const { PlacesUtils } = ChromeUtils.importESModule("resource://gre/modules/PlacesUtils.sys.mjs");' +
                'return PlacesUtils.bookmarks.reorder(folder, children).then(() => "done");',
            args: [folder, children],
        });
        return value;
    }

    async open(url) {
        await this.setContext("content");
        await this.marionette.request("WebDriver:Navigate", { url });
        const { value } = await this.marionette.request("WebDriver:GetTitle");
        return value;
    }

    async openNew(url, kind) {
        await this.setContext("content");
        const { handle } = await this.marionette.request("WebDriver:NewWindow", {
            type: kind,
            focus: true,
        });
        await this.marionette.request("WebDriver:SwitchToWindow", { handle, focus: true });
        return this.open(url);
    }

    linkInfo(url, text) {
        return { menuItemId: "tessel-add-link", linkUrl: url, linkText: text || undefined };
    }

    async close() {
        if (!this.webExt) return;
        const pid = this.webExt.pid;
        try {
            await withTimeout(
                this.marionette.request("Marionette:Quit", { flags: ["eAttemptQuit"] }),
                CLOSE_TIMEOUT_MS,
                "closing Firefox",
            );
            await withTimeout(this.exited, CLOSE_TIMEOUT_MS, "web-ext exiting");
        } catch (error) {
            diagnose(error.message, "- killing it");
        }
        // web-ext and Firefox share the process group started for web-ext.
        killGroup(pid);
        this.marionette?.close();
        this.marionette = null;
    }

    kill() {
        if (this.webExt) killGroup(this.webExt.pid);
        this.marionette?.close();
    }
}

// Runs one command line; returns the answer line.
async function runCommand(session, line) {
    const [command, ...words] = line.trim().split(/\s+/);
    const ok = (sent) => (sent ? "ok" : "error the add-on sent nothing");
    switch (command) {
        case "open": {
            if (words.length !== 1) return "error usage: open <url>";
            const title = await withTimeout(session.open(words[0]), COMMAND_TIMEOUT_MS, "open");
            return `ok ${oneLine(title ?? "")}`;
        }
        case "tab":
        case "window": {
            if (words.length !== 1) return `error usage: ${command} <url>`;
            const title = await session.openNew(words[0], command);
            return `ok ${oneLine(title ?? "")}`;
        }
        case "action":
            return ok(await session.evaluate(`${ACTIVE_TAB} return await tessel.addPage(tab);`));
        case "menu": {
            const [entry, url, ...text] = words;
            switch (entry) {
                case "page":
                    return ok(
                        await session.evaluate(`${ACTIVE_TAB} return await tessel.addPage(tab);`),
                    );
                case "link": {
                    if (!url) return "error usage: menu link <url> [text]";
                    const info = { ...session.linkInfo(url, text.join(" ")) };
                    return ok(
                        await session.evaluate(
                            `${ACTIVE_TAB} const info = ${JSON.stringify(info)}; info.pageUrl = tab.url;` +
                                " return await tessel.addLink(info, tab);",
                        ),
                    );
                }
                case "alltabs":
                    return ok(
                        await session.evaluate(
                            `${ACTIVE_TAB} return await tessel.addAllTabs(tab.windowId);`,
                        ),
                    );
                case "show":
                    return ok(await session.evaluate("return await tessel.show();"));
            }
            return "error usage: menu page|link|alltabs|show";
        }
        case "pages": {
            const scope = words[0];
            if (scope !== "active" && scope !== "all") return "error usage: pages active|all";
            const pages = await session.evaluate(
                `return await tessel.collectPages(${JSON.stringify(scope)});`,
            );
            return `ok ${JSON.stringify(pages)}`;
        }
        case "state":
            return `ok ${JSON.stringify(await session.evaluate("return tessel.state();"))}`;
        case "tabicon":
            return `ok ${(await session.evaluate(`${ACTIVE_TAB} return await tessel.iconOf(tab);`)) ?? ""}`;
        case "favicon":
            return `ok ${oneLine(await session.evaluate(`${ACTIVE_TAB} return tab.favIconUrl ?? "";`))}`;
        case "bookmarks": {
            const [method, ...rest] = words;
            if (!/^[A-Za-z]+$/.test(method ?? "")) return "error usage: bookmarks <method> [json]";
            const args = rest.length ? JSON.parse(rest.join(" ")) : [];
            const result = await session.evaluate(
                "const api = globalThis.browser ?? globalThis.chrome;" +
                    `return await api.bookmarks[${JSON.stringify(method)}](...${JSON.stringify(args)});`,
            );
            return `ok ${JSON.stringify(result ?? null)}`;
        }
        case "profile":
            return `ok ${JSON.stringify(await session.evaluate("return await bookmarkSync.profile();"))}`;
        case "fill": {
            const [folder, folders, each] = [words[0], Number(words[1]), Number(words[2])];
            const first = Number(words[3] ?? 0);
            if (!folder || !(folders >= 0) || !(each >= 0) || !(first >= 0))
                return "error usage: fill <folder id> <folders> <per folder> [first]";
            const made = await session.evaluate(
                "const api = globalThis.browser ?? globalThis.chrome; let made = 0;" +
                    `for (let f = ${first}; f < ${first + folders}; f += 1) {` +
                    `  const sub = await api.bookmarks.create({ parentId: ${JSON.stringify(folder)}, title: "Folder " + f });` +
                    `  for (let i = 0; i < ${each}; i += 1, made += 1)` +
                    "    await api.bookmarks.create({ parentId: sub.id, title: `Page ${i} of folder ${f}`," +
                    "      url: `https://example.org/${f}/${i}` });" +
                    "}" +
                    "return made;",
            );
            return `ok ${made}`;
        }
        case "reorder": {
            const [folder, ...rest] = words;
            if (!folder || !rest.length) return "error usage: reorder <folder id> <json ids>";
            if (!session.reorder) return "error only Firefox reorders a folder in one change";
            return `ok ${JSON.stringify(await session.reorder(folder, JSON.parse(rest.join(" "))))}`;
        }
    }
    return `error unknown command ${oneLine(command ?? "")}`;
}

async function main() {
    let options;
    try {
        ({ values: options } = parseArgs({
            options: {
                browser: { type: "string" },
                profile: { type: "string" },
                extension: { type: "string" },
                binary: { type: "string" },
                window: { type: "boolean" },
            },
        }));
        if (
            !["chromium", "firefox"].includes(options.browser) ||
            !options.profile ||
            !options.extension
        )
            throw new Error("missing or wrong option");
    } catch (error) {
        process.stderr.write(
            `${error.message}\nusage: browser-driver.mjs --browser chromium|firefox --profile DIR ` +
                "--extension DIR [--binary PATH]\n",
        );
        process.exit(2);
    }
    fs.mkdirSync(options.profile, { recursive: true });
    const session =
        options.browser === "chromium" ? new ChromiumSession(options) : new FirefoxSession(options);

    let closing = null;
    const closeAndExit = (code) => {
        closing ??= session
            .close()
            .catch((error) => diagnose("close:", error.message))
            .finally(() => {
                session.kill();
                process.exit(code);
            });
        return closing;
    };
    const killAndExit = (code) => {
        session.kill();
        process.exit(code);
    };
    for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => killAndExit(1));
    process.on("uncaughtException", (error) => {
        diagnose("unexpected:", error.stack ?? error);
        killAndExit(1);
    });
    process.on("unhandledRejection", (error) => {
        diagnose("unexpected:", error?.stack ?? error);
        killAndExit(1);
    });

    const started = Date.now();
    try {
        const id = await session.start();
        diagnose(`${options.browser} started in ${Date.now() - started} ms`);
        process.stdout.write(`ready ${id}\n`);
    } catch (error) {
        process.stdout.write(`error ${oneLine(error.message)}\n`);
        killAndExit(1);
        return;
    }

    const input = readline.createInterface({ input: process.stdin });
    let queue = Promise.resolve();
    input.on("line", (line) => {
        if (!line.trim()) return;
        queue = queue.then(async () => {
            if (closing) return;
            if (line.trim() === "close") {
                const began = Date.now();
                await session.close().catch((error) => diagnose("close:", error.message));
                session.kill();
                diagnose(`${options.browser} closed in ${Date.now() - began} ms`);
                process.stdout.write("ok\n", () => process.exit(0));
                closing = new Promise(() => {});
                return;
            }
            let answer;
            try {
                answer = await withTimeout(
                    runCommand(session, line),
                    COMMAND_TIMEOUT_MS,
                    "command",
                );
            } catch (error) {
                answer = `error ${oneLine(error.message)}`;
            }
            process.stdout.write(`${answer}\n`);
        });
    });
    input.on("close", () => {
        queue = queue.then(() => closeAndExit(0));
    });
}

main();
