// Types of nimbrel.js, the browser client of the till's agent.

export const DEFAULT_BASE: string;

export interface ClientOptions {
  /** The agent's address; http://127.0.0.1:17788 unless given. */
  base?: string;
  /** A fetch to use instead of the browser's (tests). */
  fetch?: typeof fetch;
}

export interface CallOptions {
  /** Ends the call early; the promise then rejects with the signal's reason. */
  signal?: AbortSignal;
}

export type ErrorKind =
  | "not-running"
  | "blocked"
  | "origin"
  | "busy"
  | "timeout"
  | "printer"
  | "agent";

/** How a printer is, as "/printers" lists it and a print error names it. */
export type PrinterStatus =
  | "ready"
  | "paper_low"
  | "paper_out"
  | "cover_open"
  | "offline"
  | "unreachable"
  | "unknown"
  | "error";

/**
 * The agent's JSON reply to a call it refused or could not carry out: its Turkish `error` and
 * what else it said, so that `error.reply?.problems` needs no cast.
 */
export interface ErrorReply {
  ok: false;
  /** The text for the cashier, as the error's message. */
  error: string;
  /** A receipt refused for its lines (400): each invalid line, counted from 1. */
  problems?: { line: number; error: string }[];
  /** How the printer is, when it said (see PrinterNotReadyError). */
  printer_status?: PrinterStatus;
  /** Where a receipt sent with `hold_seconds` waits for its printer (202). */
  held?: { id: string; until: string };
  /** The first attempt's reply, answered again for its idempotency key. */
  replayed?: true;
  [field: string]: unknown;
}

export class NimbrelError extends Error {
  kind: ErrorKind;
  /** The HTTP status; 0 when no reply came. */
  status: number;
  /** The agent's JSON reply, when there was one. */
  reply: ErrorReply | null;
  /** The idempotency key of a sale that failed this way. */
  key?: string;
}
export class AgentNotRunningError extends NimbrelError {}
export class BlockedByBrowserError extends NimbrelError {}
export class OriginNotAllowedError extends NimbrelError {}
export class AgentBusyError extends NimbrelError {}
export class AgentTimeoutError extends NimbrelError {}
/**
 * The printer cannot print now (nothing was sent: 503), or stopped during the receipt (500), or
 * said nothing of how the receipt came out (500, "unknown": look at the paper). A job sent with
 * `hold_seconds` that its printer could not print now is kept by the agent (202): `held` says
 * where, and it prints by itself once the printer is back.
 */
export class PrinterNotReadyError extends NimbrelError {
  kind: "printer";
  printerStatus: Exclude<PrinterStatus, "ready" | "paper_low">;
  held?: { id: string; until: string };
}
export class AgentError extends NimbrelError {}

export function newSaleKey(): string;
export function networkPermission(): Promise<"granted" | "prompt" | "denied" | "unknown">;

export type BarcodeType = "ean13" | "ean8" | "upca" | "code39" | "code128" | "itf";

/**
 * One receipt line: text, or at most one of a QR code, a barcode or a picture (aligned by `a`,
 * with `t`, when not empty, printed as a line below it).
 */
export interface ReceiptLine {
  /** The text (UTF-8). */
  t?: string;
  /** "c" centres, "r" aligns right, anything else left. */
  a?: "c" | "r" | "l";
  /** Bold. */
  b?: boolean;
  /** Double width and height. */
  h?: boolean;
  /** Underlined. */
  u?: boolean;
  /** White on black. */
  i?: boolean;
  /** A QR code (level M) of this text's UTF-8 bytes: at most 2,331 bytes. */
  qr?: string;
  /**
   * A barcode's data: EAN-13, EAN-8 and UPC-A digits with or without the check digit, ITF an even
   * number of digits, Code 39 upper-case letters, digits, space and - . $ / + %, Code 128
   * printable ASCII.
   */
  barcode?: string;
  /** Required with `barcode`. */
  barcode_type?: BarcodeType;
  /**
   * A PNG or JPEG as base64, or as a data URL (`canvas.toDataURL("image/png")`): at most
   * 4096 × 4096, scaled down to the paper, greys dithered.
   */
  image?: string;
}

export interface PrintJob {
  printer: string;
  /** 32, 42 or 48 characters; anything else means 48. */
  width?: number;
  /**
   * The ESC t code page; it also selects the text encoding: 13 (PC857) for a Turkish till, 48
   * (Windows-1254) for a printer that has it as page 48; without one, Turkish letters print as
   * look-alikes.
   */
  codepage?: number;
  cut?: boolean;
  /** Opens the drawer after printing. */
  drawer?: boolean;
  /** 1 to 5; anything else means 1. */
  copies?: number;
  lines: ReceiptLine[];
  /** QR codes and barcodes sent as pictures, for printers without their own code commands. */
  codes_as_image?: boolean;
  /**
   * 1 to 86,400: when the printer cannot print now (paper out, cover open, off line,
   * unreachable), the agent keeps the receipt this many seconds and prints it by itself once
   * the printer is back; print() then rejects with a PrinterNotReadyError carrying `held`.
   */
  hold_seconds?: number;
}

export type DrawerState = "open" | "closed" | "unknown";

/** How the till is, as "/health" answers it; times in whole seconds. */
export interface Health {
  ok: true;
  version: string;
  uptime_s: number;
  printers: {
    name: string;
    kind: "spooler" | "network" | "serial";
    status: PrinterStatus;
    drawer: DrawerState;
    /** Since it told its status; null while it never has. */
    age_s: number | null;
  }[];
  held: { count: number; oldest: string | null };
  bridge: { running: boolean; connected: boolean; last_error: string | null };
  journal: { open_keys: number };
  scale_watch: string | null;
  /** What needs a person, in Turkish, name first ("Mutfak yazıcısının kağıdı bitti"). */
  problems: string[];
  /** The agent's own updates in short, as update() tells them. */
  update?: {
    state: UpdateState["state"];
    available: string | null;
    last_check: string | null;
    error: string | null;
  };
}

export interface DrawerWatchSettings {
  printer: string;
  /** 1 to 3,600; 30 when left out. */
  seconds?: number;
  /** Tell a drawer left open this many seconds (`left_open`); none when left out. */
  alert_after?: number;
}

/** The drawer as a watch tells it: at once, then on each change. */
export interface DrawerEvent {
  drawer: DrawerState;
  /** While open: whole seconds since it was seen opening. */
  open_seconds?: number;
  /** Open for `alert_after` seconds now. */
  left_open?: true;
}

/** A receipt the agent keeps for its printer; times in UTC (ISO 8601). */
export interface HeldReceipt {
  id: string;
  printer: string;
  since: string;
  until: string;
  /** Why it waits, in Turkish. */
  why: string;
  /** Its first line of text, to tell it by. */
  first_line: string;
}

/**
 * The reply of a receipt refused for its lines (400), as `AgentError.reply`: each invalid line,
 * and the line where a receipt longer than its preview (16,384 dots, about 2 m) goes past.
 */
export interface PrintRefused {
  ok: false;
  /** "Satır N: ..." for each line, joined by "; ". */
  error: string;
  problems?: { line: number; error: string }[];
}

export interface ScaleSettings {
  /** COM1 … COM256. */
  port: string;
  /** "surekli", "w", "p", "si", "s", "dibal", "enq" or "ozel". */
  type?: string;
  /** The bytes "ozel" sends; \n, \r and \xHH are escapes. */
  command?: string;
  baud?: number;
  bits?: 7 | 8;
  parity?: "N" | "E" | "O";
  stop?: 1 | 2;
  /** Implied decimals of a reading without a separator. */
  decimals?: number;
  /** The read's window in milliseconds, 150 to 3000 (450 otherwise). */
  timeout?: number;
}

export interface ScaleReading {
  ok: true;
  /** Kilograms, three decimals at most. */
  weight: number;
  stable: boolean;
  /** What the scale sent, as printable text. */
  raw: string;
}

export interface WatchSettings extends ScaleSettings {
  /** How long to watch, 1 to 120 seconds (30 otherwise). */
  seconds?: number;
}

/** One reading of a live weight: a failed one has ok false and the agent's Turkish text. */
export type WatchReading =
  | ScaleReading
  | { ok: false; weight: 0; stable: false; raw: string; error: string };

/** How the agent reaches the register, and the cashier who logs in when needed. */
export interface TerminalSettings {
  conn?: "ethernet" | "usb";
  ip?: string;
  port?: string | number;
  com?: string;
  cashier?: string;
  cashier_pwd?: string;
}

/** Numbers may be JSON numbers or text with a comma for the decimal point ("12,50"). */
export interface SaleItem {
  name: string;
  /** 1 by default. */
  quantity?: number | string;
  unit_price: number | string;
  /** Percent, 20 by default; chooses the department. */
  vat_rate?: number | string;
  /** Used when it holds 8 to 13 digits. */
  barcode?: string;
}

export interface Basket extends TerminalSettings {
  /** "card" by default. */
  method?: "card" | "cash";
  amount: number | string;
  /** Without any, the amount is sold as one line "SATIS" at 20 % VAT. */
  items?: SaleItem[];
  /** The register's department for each VAT rate, its whole percent as the key. */
  departments?: Record<string, string>;
  /** The department of a VAT rate not in `departments`; "3" by default. */
  default_dept?: string;
}

/** The register commands of `terminalCommand`. */
export type TerminalCommand =
  | "status"
  | "pair"
  | "admin"
  | "cashier"
  | "singleread"
  | "cancel"
  | "xreport"
  | "zreport"
  | "release";

export interface TerminalReply {
  ok: true;
  /** "paid": the register confirmed; "failed": it did not (read the message); "error": nothing
   * reached the receipt. */
  status: "paid" | "failed" | "error";
  message: string;
  /** Whether the bridge holds a connection to the register (not in the reply of "release"). */
  connected?: boolean;
  fiscal_id?: string;
  z_no?: string;
  app_version?: string;
  ecr_mode?: string;
  tran_status?: string;
  receipt_no?: string;
  auth_code?: string;
  card_no?: string;
  /** The first attempt's reply, answered again for its idempotency key. */
  replayed?: true;
}

/** A receipt or a drawer pulse that went out; `warning` tells of paper near its end. */
export interface PrintReply {
  ok: true;
  warning?: string;
  /**
   * print() only: the characters its code page could not hold, printed as a look-alike, "?" or
   * a spelled-out form ("TL" for "₺"); left out when none was.
   */
  replaced?: number;
  /** The first attempt's reply, answered again for its idempotency key. */
  replayed?: true;
}

/** The options of a call under an idempotency key: a sale, a print, the drawer. */
export interface KeyedOptions extends CallOptions {
  /** The attempt's key (a basket's, a receipt's); a new one unless given. */
  key?: string;
  /** How often a lost reply is asked for again with the same key (2). */
  retries?: number;
  retryPauseMs?: number;
}
export type SaleOptions = KeyedOptions;

/** What the agent's own updates are doing ("/update"). */
export interface UpdateState {
  ok: true;
  /** The running version. */
  version: string;
  state: "off" | "idle" | "checking" | "downloading" | "waiting_idle" | "installing" | "failed";
  /** The version of a verified release waiting for the switch. */
  available: string | null;
  /** Versions that did not come up healthy, never taken again. */
  bad: string[];
  /** When the feed was last checked, ISO 8601 UTC. */
  last_check: string | null;
  /** The Turkish text of the last check's or switch's failure. */
  error: string | null;
}

export interface Client {
  base: string;
  ping(opts?: CallOptions): Promise<{ name: string; ok: true; version: string }>;
  /** How the till is; `problems` holds what needs a person. */
  health(opts?: CallOptions): Promise<Health>;
  update(opts?: CallOptions): Promise<UpdateState>;
  /** Resolves once the check and its download have ended (within 120 s). */
  checkUpdate(opts?: CallOptions): Promise<UpdateState>;
  /** State "installing": the agent is away for a few seconds. AgentError 409 while busy. */
  installUpdate(opts?: CallOptions): Promise<UpdateState>;
  printers(opts?: CallOptions): Promise<{
    ok: true;
    printers: {
      name: string;
      default: boolean;
      /**
       * A Windows queue, or a printer of the settings reached straight: a network printer or
       * one on a serial port.
       */
      kind: "spooler" | "network" | "serial";
      status: PrinterStatus;
      /** The cash drawer as the printer tells it; "unknown" for a queue. */
      drawer: DrawerState;
    }[];
    version: string;
  }>;
  /**
   * Printed; `warning` tells of paper near its end. Rejects with AgentBusyError (503) when its
   * pictures found no room in time among the pictures the agent is decoding; so does preview.
   * Under its key, a repeat answers the first reply (`replayed`); an AgentError 409 says the
   * agent stopped while it printed: look at the paper, and print again with a new key.
   */
  print(job: PrintJob, opts?: KeyedOptions): Promise<PrintReply & { key: string }>;
  /** The PNG picture of the receipt "print" would send for the job; the printer may be empty. */
  preview(job: Omit<PrintJob, "printer"> & { printer?: string }, opts?: CallOptions): Promise<Blob>;
  drawer(printer: string, opts?: KeyedOptions): Promise<PrintReply & { key: string }>;
  /** The printer's cash drawer now; "unknown" for a spooler queue or a silent printer. */
  drawerStatus(printer: string, opts?: CallOptions): Promise<{ ok: true; drawer: DrawerState }>;
  /**
   * Calls onEvent with the drawer at once and on each change until the watch's time is up
   * (then resolves) or the signal is aborted (then rejects with its reason).
   */
  watchDrawer(
    settings: DrawerWatchSettings,
    onEvent: (event: DrawerEvent) => void,
    opts?: CallOptions,
  ): Promise<void>;
  /** The receipts kept for their printer, in the order held. */
  held(opts?: CallOptions): Promise<{ ok: true; held: HeldReceipt[] }>;
  /** Prints a held receipt now: PrinterNotReadyError (503) while its printer cannot. */
  printHeld(id: string, opts?: CallOptions): Promise<PrintReply>;
  /** Discards a held receipt unprinted. */
  discardHeld(id: string, opts?: CallOptions): Promise<{ ok: true }>;
  scalePorts(opts?: CallOptions): Promise<{ ok: true; ports: { name: string; device: string }[] }>;
  readScale(settings: ScaleSettings, opts?: CallOptions): Promise<ScaleReading>;
  /**
   * Calls onReading with each change until the watch's time is up (then resolves) or the signal
   * is aborted (then rejects with its reason). A refused watch rejects with a NimbrelError
   * (AgentError 409 while another watch holds the scale, or when the port is a serial receipt
   * printer's).
   */
  watchWeight(
    settings: WatchSettings,
    onReading: (reading: WatchReading) => void,
    opts?: CallOptions,
  ): Promise<void>;
  sale(basket: Basket, opts?: SaleOptions): Promise<TerminalReply & { key: string }>;
  terminalTest(settings: TerminalSettings, opts?: CallOptions): Promise<TerminalReply>;
  terminalCommand(
    cmd: TerminalCommand,
    settings: TerminalSettings,
    opts?: CallOptions & { key?: string },
  ): Promise<TerminalReply>;
}

export function createClient(options?: ClientOptions): Client;
