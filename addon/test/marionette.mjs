// A small Marionette client: "length:json" frames over TCP, commands [0, id, name, params],
// answers [1, id, error, result].
import net from "node:net";

export class MarionetteClient {
    #socket = null;
    #buffer = Buffer.alloc(0);
    #nextId = 1;
    #pending = new Map();
    #greeting = null;
    #closed = false;

    // Connects to 127.0.0.1:port, retrying until deadline (ms since the epoch).
    static async connect(port, deadline) {
        for (;;) {
            const client = new MarionetteClient();
            try {
                await client.#open(port);
                return client;
            } catch (error) {
                client.close();
                if (Date.now() > deadline) throw error;
                await new Promise((resolve) => setTimeout(resolve, 200));
            }
        }
    }

    #open(port) {
        return new Promise((resolve, reject) => {
            const socket = net.connect({ host: "127.0.0.1", port });
            this.#socket = socket;
            this.#greeting = { resolve, reject };
            socket.on("data", (data) => this.#receive(data));
            socket.on("error", (error) => this.#fail(error));
            socket.on("close", () => this.#fail(new Error("Marionette connection closed")));
        });
    }

    #fail(error) {
        this.#closed = true;
        if (this.#greeting) {
            this.#greeting.reject(error);
            this.#greeting = null;
        }
        for (const { reject } of this.#pending.values()) reject(error);
        this.#pending.clear();
    }

    #receive(data) {
        this.#buffer = Buffer.concat([this.#buffer, data]);
        for (;;) {
            const colon = this.#buffer.indexOf(":");
            if (colon < 0) return;
            const length = Number(this.#buffer.subarray(0, colon).toString("ascii"));
            if (this.#buffer.length < colon + 1 + length) return;
            const text = this.#buffer.subarray(colon + 1, colon + 1 + length).toString("utf8");
            this.#buffer = this.#buffer.subarray(colon + 1 + length);
            const packet = JSON.parse(text);
            if (this.#greeting) {
                this.#greeting.resolve();
                this.#greeting = null;
                continue;
            }
            if (!Array.isArray(packet) || packet[0] !== 1) continue;
            const [, id, error, result] = packet;
            const waiter = this.#pending.get(id);
            if (!waiter) continue;
            this.#pending.delete(id);
            if (error) {
                waiter.reject(new Error(`${error.error}: ${error.message}`));
            } else {
                waiter.resolve(result);
            }
        }
    }

    request(name, params = {}) {
        if (this.#closed) return Promise.reject(new Error("Marionette connection closed"));
        const id = this.#nextId++;
        const body = Buffer.from(JSON.stringify([0, id, name, params]), "utf8");
        return new Promise((resolve, reject) => {
            this.#pending.set(id, { resolve, reject });
            this.#socket.write(`${body.length}:`);
            this.#socket.write(body);
        });
    }

    close() {
        this.#closed = true;
        this.#socket?.destroy();
    }
}
