"""The demo of the README starts the whole simulated till and stops it again."""
import subprocess

from till.process import module_command


def test_demo_starts_the_till_and_the_agent_answers():
    args, env = module_command("demo", "--check")
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "Ajan çalışıyor: http://127.0.0.1:17788/" in done.stdout
    assert '"ok":true' in done.stdout.split("Terazi:")[1]  # the scale read through the agent
    assert "Kasa test sayfası: http://127.0.0.1:" in done.stdout
    assert "durdurma hatası" not in done.stderr
    # The check's receipt reached the capture printer and was drawn beside its bytes.
    assert 'Deneme fişi: 200 {"ok":true}' in done.stdout
    assert "Deneme fişi" in done.stdout.split("== Kasa: belge 1")[1]
    assert "Önizleme: " in done.stdout and "/Kasa/doc-0001.png" in done.stdout, done.stdout
    # A network printer beside the queue, ready.
    assert "Yazıcılar:      Kasa (spooler, ready), Mutfak (network, ready)" in done.stdout, \
        done.stdout
