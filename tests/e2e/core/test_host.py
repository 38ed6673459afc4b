"""dravok.exe under Wine: the Host check that keeps DNS-rebinding pages out."""
import socket

import pytest

from till import net
from till.paths import VERSION

PING_BODY = ('{"name":"Talvoren Nimbrel","ok":true,"version":"%s"}\n' % VERSION).encode()


def raw_reply(data):
    """Sends raw bytes to the agent and returns the whole reply up to the close."""
    with socket.create_connection((net.AGENT_HOST, net.AGENT_PORT), timeout=10) as s:
        s.sendall(data)
        out = b""
        while chunk := s.recv(65536):
            out += chunk
        return out


@pytest.mark.parametrize("host", ["127.0.0.1:17788", "localhost:17788", "LocalHost", "[::1]:17788"])
def test_loopback_names_are_served(module_agent, host):
    r = net.request("GET", "/ping", headers={"Host": host})
    assert r.status == 200
    assert r.body == PING_BODY


@pytest.mark.parametrize("path", ["/ping", "/printers", "/"])
def test_a_page_of_another_site_resolving_to_loopback_is_refused(module_agent, path):
    host = "rebind.evil.example:17788"
    r = net.request("GET", path, headers={"Host": host})
    assert r.status == 403
    assert r.body == ('{"error":"Bu adres için izin yok: ' + host + '","ok":false}\n').encode()
    assert r.header("Access-Control-Allow-Origin") is None


def test_a_request_without_host_is_refused_on_http_1_0_too(module_agent):
    out = raw_reply(b"GET /ping HTTP/1.0\r\n\r\n")
    head, body = out.split(b"\r\n\r\n", 1)
    assert head.startswith(b"HTTP/1.0 403 ")
    assert body == '{"error":"Bu adres için izin yok: Host başlığı yok","ok":false}\n'.encode()
    assert module_agent.get("/ping").body == PING_BODY
