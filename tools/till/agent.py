from . import net
from .paths import DRAVOK_EXE
from .process import end_process


class Agent:
    """dravok.exe under Wine in a given prefix, as the agent role."""

    def __init__(self, prefix, exe=DRAVOK_EXE, args=("--sessiz",), stderr=None, wrap=(), env=None):
        """stderr: a file for the agent's standard error, where its log goes when the log file
        cannot be opened; discarded when None. wrap: a command that runs wine (WinePrefix.popen).
        env: variables of its own beside the prefix's (a locale, say)."""
        self.prefix = prefix
        self.exe = exe
        self.args = list(args)
        self.stderr = stderr
        self.wrap = list(wrap)
        self.env = dict(env or {})
        self.proc = None

    def start(self, wait=True, timeout=60):
        if net.port_open(net.AGENT_PORT):
            raise RuntimeError("port 17788 is already taken by another process")
        kw = {} if self.stderr is None else {"stderr": self.stderr}
        self.proc = self.prefix.popen([self.exe] + self.args, wrap=self.wrap, env=self.env, **kw)
        if wait and not net.wait_serving(timeout):
            # What the agent got to before it stalled, for the report of a failed start.
            exited = self.proc.poll()
            log = self.log_text()[-2000:]
            self.stop()
            raise RuntimeError(f"agent did not start serving within {timeout} s "
                               f"(exit status: {exited}); its log ends:\n{log}")
        return self

    def get(self, path, **kw):
        return net.request("GET", path, **kw)

    def post(self, path, body=None, **kw):
        return net.request("POST", path, body=body, **kw)

    def log_text(self):
        p = self.prefix.app_dir() / "nimbrel.log"
        return p.read_text(encoding="utf-8") if p.exists() else ""

    def stop(self):
        """Asks the agent to quit; ends this prefix's processes when it does not."""
        if self.proc is None:
            return

        def ask():
            if net.port_open(net.AGENT_PORT):
                net.request("POST", "/quit", timeout=5)
                net.wait_port_closed(net.AGENT_PORT, 10)

        end_process(self.proc, ask, timeout=10)
        if net.port_open(net.AGENT_PORT):
            self.prefix.kill_all()
        self.proc = None
