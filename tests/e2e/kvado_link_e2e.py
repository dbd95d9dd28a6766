#!/usr/bin/python3
"""ftp:// links and the desktop's notifications, end to end through the real
program: `kvado ftp://anonymous@127.0.0.1:<port>/pub` connects and lists the
folder; a second `kvado <link to a file>` hands its link to the running
window (over the session bus) and ends, and the window offers to download
the file into the local folder; a bad link handed over gets a message that
does not show its password. A download slowed to last over 10 s, left
to run while the window is minimised, ends with a notification that reaches
a notification service of the test (which also sees the taskbar progress).

Usage: kvado_link_e2e.py <kvado binary> <artifacts folder>
"""
import json
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import kvado  # noqa: E402
from driver import E2EFailure, run  # noqa: E402

EN = 1
README = b"Kvado links\n" * 10
SLOW = os.urandom(400 * 1024)  # at 20 kB/s about 20 s (the server sends 64 kB bursts)
SEND_LIMIT = 20 * 1024


def prepare(root):
    served, home, local = (os.path.join(root, d) for d in ("served", "home", "local"))
    for d in (os.path.join(served, "pub"), home, local):
        os.makedirs(d, exist_ok=True)
    with open(os.path.join(served, "pub", "readme.txt"), "wb") as f:
        f.write(README)
    with open(os.path.join(served, "pub", "slow.bin"), "wb") as f:
        f.write(SLOW)
    kvado.write_ini(home, {"Jezik": "2", "LokMapa": local, "TipPre": "1"})
    return served, home, local


def records(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except OSError:
        return []


def test(desk, drv, binary):
    served, home, local = prepare(desk.workdir)
    record = os.path.join(desk.workdir, "notifications.jsonl")
    notifier = desk.spawn("notify", ["/usr/bin/python3", os.path.join(HERE, "notifyservice.py"), record])
    drv.wait_until(lambda: "READY" in open(os.path.join(desk.workdir, "notify.log")).read(), 15,
                   "the test's notification service")
    server = kvado.RecordingServer(served, os.path.join(desk.workdir, "commands.txt"),
                                   os.path.join(desk.workdir, "server.log"), SEND_LIMIT)
    env = kvado.kvado_env(home, user_home=local)
    try:
        link = "ftp://anonymous@127.0.0.1:%d/pub" % server.port
        proc = desk.spawn("kvado", [binary, link], env, cwd=local)
        app = drv.app(proc)
        kvado.wait_splash_gone(drv, app)
        kvado.row(drv, app, EN, "readme.txt")
        commands = server.commands()
        if "USER anonymous" not in commands or not ({"CWD pub", "CWD /pub"} & set(commands)):
            drv.fail("the link did not log in anonymously into /pub: %s" % commands)

        # A second kvado with a link to a file: handed over, the running window asks, and downloads.
        second = subprocess.run([binary, link + "/readme.txt"], env=dict(desk.env, **env), cwd=local,
                                timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if second.returncode != 0:
            drv.fail("the second kvado ended with %d instead of handing its link over" % second.returncode)
        for text in ("A connection is open", "Download the file \"readme.txt\""):
            label = drv.wait_until(lambda: drv.search(app, role="label", name=re.compile("^" + re.escape(text)),
                                                      limit=1), 20, "the question %r" % text)[0]
            drv.press(drv.find(label.get_parent(), role="push button", name="Yes"), wait=False)
            drv.wait_until(lambda: not drv.search(app, role="label", name=re.compile("^" + re.escape(text)),
                                                  limit=1), 10, "the question %r to close" % text)
        kvado.wait_file(os.path.join(local, "readme.txt"), README, 20, drv, "readme.txt downloaded")
        drv.shot("handed-over")

        # A bad link handed over gets a clear message in the running window, which goes on.
        subprocess.run([binary, "ftp://user:secret@127.0.0.1:99999/pub"], env=dict(desk.env, **env), cwd=local,
                       timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = re.compile(r"^The link .* cannot be opened: the port must be a number from 1 to 65535")
        label = drv.wait_until(lambda: drv.search(app, role="label", name=text, limit=1), 20, "the bad link's message")[0]
        if "secret" in label.get_name():
            drv.fail("the message shows the link's password: %r" % label.get_name())
        drv.press(drv.find(label.get_parent(), role="push button", name="OK"), wait=False)

        # A download of over 10 s while the window is minimised: the desktop is told when it ends.
        kvado.select_row(drv, app, EN, "slow.bin")
        drv.keys("F5")
        drv.wait_until(lambda: os.path.exists(os.path.join(local, "slow.bin")), 20, "slow.bin to start")
        drv._xdotool(["getactivewindow", "windowminimize"])  # the main window: F5 was pressed in it
        kvado.wait_file(os.path.join(local, "slow.bin"), SLOW, 60, drv, "slow.bin downloaded")
        drv.wait_until(lambda: any("summary" in r for r in records(record)), 20, "a notification of the download")
        notes = [r for r in records(record) if "summary" in r]
        if notes[-1]["app"] != "Kvado" or "slow.bin" not in notes[-1]["body"] or "finished" not in notes[-1]["summary"]:
            drv.fail("the notification does not tell what was transferred: %s" % notes[-1])
        bars = [r for r in records(record) if "launcher" in r]
        if not any(r["visible"] for r in bars) or bars[-1]["visible"]:
            drv.fail("the taskbar progress was not shown during the download and hidden after it: %s" % bars)
    except E2EFailure as failure:
        raise E2EFailure("%s\n  the server's last commands: %s" % (failure, " | ".join(server.commands()[-8:])))
    finally:
        server.stop()


if __name__ == "__main__":
    binary, artifacts = os.path.abspath(sys.argv[1]), sys.argv[2]
    sys.exit(run(lambda desk, drv: test(desk, drv, binary), artifacts))
