// The web application's way to the till's agent (Talvoren Nimbrel, http://127.0.0.1:17788): one
// function per call, each with the agent's own time limit plus a margin and an AbortSignal, and
// errors a cashier screen can act on. A dependency-free ES module; no build step.

/** @typedef {import("./nimbrel.d.ts").ClientOptions} ClientOptions */

export const DEFAULT_BASE = "http://127.0.0.1:17788";

// The longest the agent itself may take, per kind of call, and what we add for the way there and
// back.
const MARGIN_MS = 5_000;
const LIMITS_MS = {
  quick: 5_000,            // "/ping", "/printers", "/scale/ports"
  print: 30_000,           // the spooler or a network printer takes the job
  terminal: 175_000,       // the supervisor's limit for one register request
  updateCheck: 120_000,    // a check of the update feed with its download and verification
};
// A scale read takes its window ("timeout", 150 to 3000 ms, 450 by default) and the ENQ
// handshake's 250 ms.
const SCALE_WINDOW_MS = 450;
const SCALE_HANDSHAKE_MS = 250;
// A live weight or a drawer's watch lasts its "seconds" (30 by default); the agent closes it at
// most 5 s later.
const WATCH_SECONDS = 30;
const WATCH_MARGIN_MS = 5_000;

// The browser's permission for a site to reach programs on this computer (Local Network
// Access): Chrome and Edge call it "loopback-network" from 145 on, "local-network-access" in 142
// to 144; other browsers do not ask.
const PERMISSION_NAMES = ["loopback-network", "local-network-access"];

/** Every error of this module; `kind` says what the cashier can do about it. */
export class NimbrelError extends Error {
  constructor(kind, message, status = 0, reply = null) {
    super(message);
    this.name = "NimbrelError";
    /** @type {"not-running"|"blocked"|"origin"|"busy"|"timeout"|"printer"|"agent"} */
    this.kind = kind;
    /** The HTTP status, 0 when no reply came. */
    this.status = status;
    /** The agent's JSON reply, when there was one. */
    this.reply = reply;
  }
}

/** The agent does not answer: it is not running on this computer (or was just stopped). */
export class AgentNotRunningError extends NimbrelError {
  constructor(message = "Nimbrel bu bilgisayarda çalışmıyor veya yanıt vermiyor.") {
    super("not-running", message);
    this.name = "AgentNotRunningError";
  }
}

/** The browser refuses this site access to programs on this computer (the user chose "Block"). */
export class BlockedByBrowserError extends NimbrelError {
  constructor(message = "Tarayıcı bu sitenin bilgisayardaki Nimbrel'e erişimini engelliyor; " +
                        "site ayarlarından yerel ağ / cihazdaki uygulamalar iznini açın.") {
    super("blocked", message);
    this.name = "BlockedByBrowserError";
  }
}

/** The agent runs but this site is not on its allow-list (403). */
export class OriginNotAllowedError extends NimbrelError {
  // status 0: the browser hid the agent's 403 (it carries no CORS headers).
  constructor(message = "Nimbrel bu siteye izin vermiyor (ayarlar.json içindeki izinli siteler).",
              status = 0, reply = null) {
    super("origin", message, status, reply);
    this.name = "OriginNotAllowedError";
  }
}

/** The agent is busy or stopping (503); the same call may be tried again in a moment. */
export class AgentBusyError extends NimbrelError {
  constructor(message, reply = null) {
    super("busy", message || "Nimbrel şu anda meşgul; biraz sonra yeniden deneyin.", 503, reply);
    this.name = "AgentBusyError";
  }
}

/**
 * The printer cannot print now, or stopped during the receipt: `printerStatus` says why
 * ("paper_out", "cover_open", "offline", "unreachable", "error"), so that the screen can say
 * "put paper in". A 503 sent nothing; a 500 means the receipt may be incomplete, and with
 * "unknown" that the printer said nothing of it: the paper tells. A 202 (a job with
 * hold_seconds) sent nothing either, and `held` ({id, until}) says the agent keeps the receipt
 * and prints it by itself once the printer is back.
 */
export class PrinterNotReadyError extends NimbrelError {
  constructor(message, status, reply) {
    super("printer", message, status, reply);
    this.name = "PrinterNotReadyError";
    this.printerStatus = reply.printer_status;
    if (reply.held) this.held = reply.held;
  }
}

/** No reply within the call's time limit. */
export class AgentTimeoutError extends NimbrelError {
  constructor(message = "Nimbrel zamanında yanıt vermedi.") {
    super("timeout", message);
    this.name = "AgentTimeoutError";
  }
}

/** The agent's own error: its Turkish text and status (400 bad input, 500 a device failed…). */
export class AgentError extends NimbrelError {
  constructor(message, status, reply) {
    super("agent", message, status, reply);
    this.name = "AgentError";
  }
}

/** A fresh idempotency key: one per sale attempt the cashier starts. */
export function newSaleKey() {
  if (globalThis.crypto && crypto.randomUUID) return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The browser's decision on reaching this computer: "granted", "prompt", "denied" or "unknown". */
export async function networkPermission() {
  if (!globalThis.navigator || !navigator.permissions) return "unknown";
  for (const name of PERMISSION_NAMES) {
    try {
      return (await navigator.permissions.query({ name })).state;
    } catch (e) {
      // A name this browser does not know.
    }
  }
  return "unknown";
}

// Whether a page's host is this computer: localhost (and its subdomains), 127.0.0.0/8 or ::1.
// Such a page needs no permission, so a failed call there is never the browser's refusal.
function isLoopback(hostname) {
  if (!hostname) return false;
  const host = hostname.toLowerCase();
  return host === "localhost" || host.endsWith(".localhost") || host === "[::1]" ||
         /^127(\.\d{1,3}){3}$/.test(host);
}

/**
 * A client for one agent address.
 * @param {ClientOptions} [options]
 */
export function createClient(options = {}) {
  const base = (options.base || DEFAULT_BASE).replace(/\/+$/, "");
  const fetchFn = options.fetch || globalThis.fetch.bind(globalThis);

  // Why a fetch failed without a reply: the browser's permission, a site the agent refuses (its
  // 403 carries no CORS headers, so the page sees no status), or no agent at all.
  async function explainFailure() {
    // The permission is asked of secure pages from elsewhere only (a page of this computer needs
    // none). Refused, or still undecided after the call failed, it is what stopped the call; a
    // probe would only wait for the browser again.
    const permission = await networkPermission();
    const pageHere = isLoopback(globalThis.location?.hostname);
    if (globalThis.isSecureContext && !pageHere &&
        (permission === "denied" || permission === "prompt")) {
      return new BlockedByBrowserError();
    }
    try {
      // An opaque answer proves that the agent answers this page, only not to its origin.
      await fetchFn(base + "/ping", { mode: "no-cors", cache: "no-store" });
      return new OriginNotAllowedError();
    } catch (e) {
      // The browser stops the probe too when it refuses this site the computer.
    }
    // The failed calls may have made the browser decide since.
    if ((await networkPermission()) === "denied") return new BlockedByBrowserError();
    return new AgentNotRunningError();
  }

  // One call: the reply's JSON, or its body as a Blob for a binary call, or what `onBody` makes
  // of a successful reply's body (a stream read to its end). Errors are JSON as for any call.
  async function call(method, path, body, limitMs, { signal, headers } = {}, binary = false,
                      onBody = null) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(new AgentTimeoutError()), limitMs + MARGIN_MS);
    const onAbort = () => controller.abort(signal.reason);
    if (signal) {
      if (signal.aborted) onAbort();
      else signal.addEventListener("abort", onAbort, { once: true });
    }
    const init = { method, cache: "no-store", signal: controller.signal, headers: { ...headers } };
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    const abortReason = () =>
      controller.signal.reason instanceof Error ? controller.signal.reason : new AgentTimeoutError();
    let response;
    try {
      response = await fetchFn(base + path, init);
      if (response.ok && onBody) {
        try {
          return await onBody(response);
        } catch (e) {
          throw controller.signal.aborted ? abortReason() : e;
        }
      }
    } catch (e) {
      if (e instanceof NimbrelError || (onBody && response)) throw e;
      if (controller.signal.aborted) throw abortReason();
      throw await explainFailure();
    } finally {
      clearTimeout(timer);
      if (signal) signal.removeEventListener("abort", onAbort);
    }
    if (response.ok && binary) return response.blob();
    const text = await response.text();
    let reply = null;
    try {
      reply = JSON.parse(text);
    } catch (e) {
      // Not JSON: the text is the message.
    }
    // A 202 of a held receipt is no success: it did not print (yet).
    if (response.ok && !(reply && reply.ok === false)) return reply;
    const message = (reply && reply.error) || text || `HTTP ${response.status}`;
    if (reply && reply.printer_status) throw new PrinterNotReadyError(message, response.status, reply);
    if (response.status === 403) throw new OriginNotAllowedError(message, 403, reply);
    if (response.status === 503) throw new AgentBusyError(message, reply);
    throw new AgentError(message, response.status, reply);
  }

  // The events of a text/event-stream body: each data line's JSON to onEvent, comments skipped.
  async function readEvents(response, onEvent) {
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let pending = "";
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (e) {
        // The connection broke mid-stream (the agent stopped): an abort is told by the caller.
        throw new AgentNotRunningError();
      }
      const { value, done } = chunk;
      pending += decoder.decode(value || new Uint8Array(), { stream: !done });
      let end;
      while ((end = pending.indexOf("\n\n")) >= 0) {
        const block = pending.slice(0, end);
        pending = pending.slice(end + 2);
        for (const line of block.split("\n")) {
          if (line.startsWith("data: ")) onEvent(JSON.parse(line.slice(6)));
        }
      }
      if (done) return;
    }
  }

  // A POST under an idempotency key (made here unless given), asked for again with the same key
  // when its reply was lost on the way: no answer, a time-out, a busy agent. The agent answers
  // a repeat with the first attempt's reply, so nothing is done twice. The reply (or the error)
  // carries the key.
  async function repeated(path, body, limitMs,
                          { key = newSaleKey(), retries = 2, retryPauseMs = 1_500, ...opts } = {}) {
    for (let attempt = 0; ; attempt++) {
      try {
        const reply = await call("POST", path, body, limitMs,
                                 { ...opts, headers: { "Idempotency-Key": key } });
        return Object.assign(reply, { key });
      } catch (e) {
        const lost = e.kind === "timeout" || e.kind === "busy" || e.kind === "not-running";
        if (!lost || attempt >= retries || (opts.signal && opts.signal.aborted)) {
          e.key = key;
          throw e;
        }
        await new Promise((resolve) => setTimeout(resolve, retryPauseMs));
      }
    }
  }

  return {
    base,

    /** The agent's name and version. */
    ping: (opts) => call("GET", "/ping", undefined, LIMITS_MS.quick, opts),

    /**
     * How the till is, for monitoring: {ok, version, uptime_s, printers, held, bridge, journal,
     * scale_watch, problems}; `problems` are Turkish texts for what needs a person. Cheap: it
     * waits for no device. (Prometheus metrics are at "/metrics", for a scraper on the till.)
     */
    health: (opts) => call("GET", "/health", undefined, LIMITS_MS.quick, opts),

    /**
     * What the agent's own updates are doing: {ok, version, state, available, bad, last_check,
     * error}; state "off" unless the till's settings name an update feed.
     */
    update: (opts) => call("GET", "/update", undefined, LIMITS_MS.quick, opts),

    /**
     * Checks the update feed now; resolves with the same object once the check (and the
     * download of a release this till takes) has ended. A refused feed resolves with state
     * "failed" and the reason in `error`; AgentError 409 while updates are off.
     */
    checkUpdate: (opts) => call("POST", "/update/check", undefined, LIMITS_MS.updateCheck, opts),

    /**
     * Switches to the verified release that waits, now: resolves with state "installing", after
     * which the agent is away for a few seconds; ping() then answers the new version (or the old
     * one again, when the new one did not come up). AgentError 409 with the agent's Turkish text
     * while a sale, a print or a weighing is under way, or when nothing waits.
     */
    installUpdate: (opts) => call("POST", "/update/install", undefined, LIMITS_MS.quick, opts),

    /**
     * The printers to print to, spooler queues and network printers:
     * {ok, printers: [{name, default, kind, status}], version}.
     */
    printers: (opts) => call("GET", "/printers", undefined, LIMITS_MS.quick, opts),

    /**
     * Prints a receipt: {printer, width, codepage, cut, drawer, copies, lines: [{t, a, b, h}]}.
     * One key per receipt (made here unless given): a reply lost on the way (no answer, a
     * time-out, a busy agent) is asked for again with the same key, which never prints twice;
     * the agent answers the first reply ("replayed": true), or 409 when the agent stopped while
     * it printed and only the paper knows.
     */
    print: (job, opts) => repeated("/print", job, LIMITS_MS.print, opts),

    /**
     * The receipt as the printer would print it, drawn from the very bytes "print" sends: a PNG
     * Blob, 8 dots per millimetre. The printer may be left out; nothing is printed.
     */
    preview: (job, opts) =>
      call("POST", "/print/preview", job, LIMITS_MS.quick, opts, /*binary=*/true),

    /** The printer's cash drawer now: {ok, drawer: "open"|"closed"|"unknown"}. */
    drawerStatus: (printer, opts) =>
      call("GET", "/drawer/status?" + new URLSearchParams({ printer }), undefined,
           LIMITS_MS.quick, opts),

    /**
     * The cash drawer live: onEvent is called with {drawer, open_seconds, left_open} at once and
     * on each change, for `settings.seconds` (1 to 3600, 30 by default); with
     * `settings.alert_after`, once more with left_open true when it has been open that long.
     * Resolves when the time is up; abort the signal to end it sooner.
     */
    watchDrawer: (settings, onEvent, opts) =>
      call("POST", "/drawer/watch", settings,
           ((settings && settings.seconds) || WATCH_SECONDS) * 1000 + WATCH_MARGIN_MS, opts,
           false, (response) => readEvents(response, onEvent)),

    /**
     * The receipts the agent keeps for their printer (sent with hold_seconds and refused):
     * {ok, held: [{id, printer, since, until, why, first_line}]}, in the order held.
     */
    held: (opts) => call("GET", "/print/held", undefined, LIMITS_MS.quick, opts),

    /** Prints a held receipt now; rejects with PrinterNotReadyError while its printer is not. */
    printHeld: (id, opts) =>
      call("POST", "/print/held/" + encodeURIComponent(id), undefined, LIMITS_MS.print, opts),

    /** Discards a held receipt unprinted. */
    discardHeld: (id, opts) =>
      call("DELETE", "/print/held/" + encodeURIComponent(id), undefined, LIMITS_MS.quick, opts),

    /** Opens the cash drawer on the printer's port; keyed and repeated as print() is. */
    drawer: (printer, opts) => repeated("/drawer", { printer }, LIMITS_MS.print, opts),

    /** The serial ports: {ok, ports: [{name, device}]}. */
    scalePorts: (opts) => call("GET", "/scale/ports", undefined, LIMITS_MS.quick, opts),

    /**
     * One weighing: {ok, weight (kg), stable, raw}. The agent's failure text (no data, overload,
     * a port in use) comes as an AgentError.
     */
    readScale: (settings, opts) =>
      call("POST", "/scale/read", settings,
           (settings && settings.timeout ? settings.timeout : SCALE_WINDOW_MS) + SCALE_HANDSHAKE_MS,
           opts),

    /**
     * The weight live while the goods settle: the scale read again and again for
     * `settings.seconds` (1 to 120, 30 by default) on the agent, onReading called with each
     * reading that differs from the one before ({ok, weight, stable, raw, error}; a failed
     * reading has ok false and the agent's Turkish text, and the watch goes on). Resolves when
     * the time is up; abort the signal to end it sooner (the promise then rejects with the
     * signal's reason). A refused watch rejects as readScale does.
     */
    watchWeight: (settings, onReading, opts) =>
      call("POST", "/scale/watch", settings,
           ((settings && settings.seconds) || WATCH_SECONDS) * 1000 + WATCH_MARGIN_MS, opts,
           false, (response) => readEvents(response, onReading)),

    /**
     * A sale on the fiscal register. One key per basket attempt (made here unless given): a reply
     * lost on the way (no answer, a time-out, a busy agent) is asked for again with the same key,
     * which never charges twice; the agent answers the first outcome ("replayed": true).
     * Resolves with the register's reply: check reply.status ("paid", "failed", "error").
     */
    sale: (basket, opts) => repeated("/terminal", basket, LIMITS_MS.terminal, opts),

    /** The register's connection test. */
    terminalTest: (settings, opts) =>
      call("POST", "/terminal/test", settings, LIMITS_MS.terminal, opts),

    /**
     * A register command ("status", "pair", "admin", "cashier", "singleread", "cancel",
     * "xreport", "zreport", "release"). Commands that change the register take an idempotency
     * key in opts.key, so that a repeat after a lost reply is not carried out twice.
     */
    terminalCommand: (cmd, settings, { key, ...opts } = {}) =>
      call("POST", "/terminal/cmd", { ...settings, cmd }, LIMITS_MS.terminal,
           key ? { ...opts, headers: { "Idempotency-Key": key } } : opts),
  };
}
