// SPDX-License-Identifier: MIT
// The reference of the hub benchmark: the official JavaScript client's JSON hub protocol parsing
// the recorded frames, as its WebSocket transport hands them over (one string per frame).
// Usage: node parse.mjs STREAM_FILE ROUNDS; prints {"nsPerEvent": [...], ...} as JSON.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { JsonHubProtocol, NullLogger } from "@microsoft/signalr";

const [file, roundsText] = process.argv.slice(2);
const rounds = Math.max(1, Number(roundsText ?? 7));
// The first line describes the room; each further line is one frame.
const lines = readFileSync(file, "utf8").split("\n");
const frames = lines.slice(1).filter((line) => line.length > 0);
const protocol = new JsonHubProtocol();
const logger = NullLogger.instance;

function round() {
  let messages = 0;
  for (const frame of frames) messages += protocol.parseMessages(frame, logger).length;
  return messages;
}

// One untimed round, as the client's side has its checking pass: the JIT warms up on it.
const messages = round();
const nsPerEvent = [];
for (let i = 0; i < rounds; ++i) {
  const start = process.hrtime.bigint();
  const parsed = round();
  const ns = Number(process.hrtime.bigint() - start);
  if (parsed !== messages) throw new Error("The rounds parsed different counts");
  nsPerEvent.push(ns / parsed);
}
const require = createRequire(import.meta.url);
const version = JSON.parse(readFileSync(require.resolve("@microsoft/signalr/package.json"), "utf8")).version;
console.log(JSON.stringify({ node: process.version, signalr: version, messages, nsPerEvent }));
