// SPDX-License-Identifier: MIT
// Runs the official SignalR JavaScript client against tarnwick-devservice over WebSockets and
// over long polling. Usage: node conformance.mjs <path to tarnwick-devservice>
import { spawn } from "node:child_process";
import { once } from "node:events";

// Without its packages the run cannot happen at all: say how to get them and report a skip.
const signalR = await import("@microsoft/signalr").catch(() => {
  console.error("@microsoft/signalr is not installed: run `npm ci` in tests/devservice/conformance");
  process.exit(77);
});

const RIYADH = "6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01";
const STEP_LIMIT_MS = 10000;

let failures = 0;
let base = "";

function fail(message) {
  throw new Error(message);
}

function check(condition, message) {
  if (!condition) fail(message);
}

// Resolves with the first value a callback-registering function delivers, or fails after the limit.
function waitFor(register, what, limitMs = STEP_LIMIT_MS) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), limitMs);
    register((value) => {
      clearTimeout(timer);
      resolve(value);
    });
  });
}

async function startService(executable) {
  const child = spawn(executable, ["--port", "0", "--quiet", "--seed", "11"], { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  const address = await waitFor((done) => {
    child.stdout.on("data", (chunk) => {
      output += chunk.toString();
      const match = output.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (match) done(match[1]);
    });
  }, "the service to listen");
  return { child, address };
}

async function api(method, path, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${base}/api/v1${path}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const parsed = text ? JSON.parse(text) : null;
  const value = parsed && typeof parsed === "object" && "data" in parsed && "requestId" in parsed ? parsed.data : parsed;
  return { status: response.status, value };
}

async function join(body) {
  const { status, value } = await api("POST", `/rooms/${RIYADH}/join`, body);
  check(status === 200, `join answered ${status}: ${JSON.stringify(value)}`);
  return value;
}

function guest(name) {
  return join({ mode: "GUEST", username: name, deviceId: crypto.randomUUID(), knockId: crypto.randomUUID() });
}

function connect(session, transport, reconnect = false) {
  let builder = new signalR.HubConnectionBuilder()
    .withUrl(`${base}/hub/rooms`, { transport, accessTokenFactory: () => session.sessionToken })
    .configureLogging(signalR.LogLevel.None);
  if (reconnect) builder = builder.withAutomaticReconnect([0, 500, 1000, 2000]);
  return builder.build();
}

const style = { bold: true, color: "#112233", size: 14 };

async function handshakeAndMessage(transport) {
  const a = connect(await guest("Alpha"), transport);
  const b = connect(await guest("Bravo"), transport);
  await a.start();
  await b.start();
  check(a.state === signalR.HubConnectionState.Connected, "first connection is not connected");
  const received = waitFor((done) => b.on("RoomMessage", done), "RoomMessage on the second connection");
  const reply = await a.invoke("SendMessage", { text: "مرحبا hello", style });
  check(reply.text === "مرحبا hello" && reply.sender.name === "Alpha", `unexpected reply ${JSON.stringify(reply)}`);
  const event = await received;
  check(event.id === reply.id, "the RoomMessage event is not the line that was sent");
  check(event.style.size === 14 && event.style.bold === true, "style lost on the way");
  await a.stop();
  await b.stop();
}

async function mutedInvocationFails(transport) {
  const session = await guest("Charlie");
  const root = await join({ mode: "ROOT", username: "root", password: "rootpass1", roomPassword: "roompass1" });
  const connection = connect(session, transport);
  await connection.start();
  const muted = await api("POST", `/rooms/${RIYADH}/participants/${session.identity.id}/mute`, { minutes: 5 }, root.sessionToken);
  check(muted.status === 204, `mute answered ${muted.status}`);
  let error;
  try {
    await connection.invoke("SendMessage", { text: "can you hear me", style });
  } catch (e) {
    error = e;
  }
  check(error, "a muted participant could send");
  check(/HubException: MUTED\s*$/.test(error.message), `unexpected error text: ${error.message}`);
  await connection.stop();
  await api("POST", `/rooms/${RIYADH}/leave`, undefined, root.sessionToken);
}

async function serverCloseReachesOnclose(transport) {
  const first = await join({ mode: "MEMBER", username: "member", password: "memberpass1", deviceId: "one" });
  const connection = connect(first, transport);
  await connection.start();
  const ended = waitFor((done) => connection.on("Error", done), "the Error event");
  const closed = waitFor((done) => connection.onclose(done), "onclose");
  await join({ mode: "MEMBER", username: "member", password: "memberpass1", deviceId: "two" });
  const error = await ended;
  check(error.code === "SIGNED_IN_ELSEWHERE", `Error event carried ${JSON.stringify(error)}`);
  await closed;
  check(connection.state === signalR.HubConnectionState.Disconnected, "connection not disconnected after close");
}

async function reconnectsAfterDrop(transport) {
  const session = await guest("Delta");
  const connection = connect(session, transport, true);
  await connection.start();
  const reconnecting = waitFor((done) => connection.onreconnecting(done), "onreconnecting");
  const reconnected = waitFor((done) => connection.onreconnected(done), "onreconnected");
  const dropped = await fetch(`${base}/_dev/hub/drop?participantId=${session.identity.id}`, { method: "POST" });
  check(dropped.status === 200, `drop answered ${dropped.status}`);
  await reconnecting;
  await reconnected;
  const reply = await connection.invoke("SendMessage", { text: "back again", style });
  check(reply.text === "back again", "no reply after reconnecting");
  await connection.stop();
}

const cases = [
  ["handshake, SendMessage and RoomMessage", handshakeAndMessage],
  ["invocation error ends in HubException: MUTED", mutedInvocationFails],
  ["server-side close reaches onclose", serverCloseReachesOnclose],
  ["reconnects after the service drops the connection", reconnectsAfterDrop],
];

async function main() {
  const executable = process.argv[2];
  if (!executable) {
    console.error("usage: node conformance.mjs <path to tarnwick-devservice>");
    process.exit(2);
  }
  const { child, address } = await startService(executable);
  base = address;
  try {
    for (const [transportName, transport] of [
      ["WebSockets", signalR.HttpTransportType.WebSockets],
      ["LongPolling", signalR.HttpTransportType.LongPolling],
    ]) {
      for (const [name, run] of cases) {
        try {
          await run(transport);
          console.log(`ok - ${transportName}: ${name}`);
        } catch (error) {
          failures += 1;
          console.log(`not ok - ${transportName}: ${name}: ${error.message}`);
        }
      }
    }
  } finally {
    child.kill("SIGTERM");
    await once(child, "exit");
  }
  console.log(failures === 0 ? "all passed" : `${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
