"""An interrupt during the deletions: the Git that runs gets it too and is
waited for, no other Git starts, and the report still names what is left;
the run then ends as the interrupt ends a program. Before the confirmation
an interrupt ends the run at once, with nothing deleted."""

import os
import signal
import subprocess

from repository import CONFIRM, SandboxTest, final_list, listing, program

CHOSEN = ["Upper", "merged-a", "merged-b", "unmerged"]


class Interrupted(SandboxTest):
    def start(self, environment: dict, preexec=None) -> subprocess.Popen:
        """The program under --all --force in a process group of its own,
        as a shell starts a job, so that a signal to the group reaches it
        and its Git alike, and none other."""
        process = subprocess.Popen(program("--all", "--force"), cwd=self.box.work, env=environment,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   process_group=0, preexec_fn=preexec)
        self.addCleanup(self.end_group, process)
        return process

    @staticmethod
    def end_group(process: subprocess.Popen) -> None:
        """Nothing of a failed test's job is left running."""
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.communicate()

    def git_stopping_at(self, name: str, then: str) -> dict:
        """A Git that, asked to delete `name`, says so through the pipe
        "started" and then runs the shell code `then`."""
        started = self.box.root / "started"
        os.mkfifo(started)
        return self.box.wrapped_git(f'"branch -D -- {name}"', f'echo started > "{started}"; {then}')

    def wait_until_started(self):
        """Returns once the stand-in Git has said it started: opening the
        pipe waits for its writer, reading it for the line."""
        with open(self.box.root / "started", encoding="utf-8") as started:
            self.assertEqual(started.read(), "started\n")

    def test_ctrl_c_while_git_deletes_leaves_a_true_report(self):
        # merged-b's Git is stopped by the interrupt the terminal sends to
        # the whole job; unmerged is never attempted.
        environment = self.git_stopping_at("merged-b", 'exec sleep 600')
        git_said = self.box.deleted(["Upper", "merged-a"])
        process = self.start(environment)
        process.stdin.write(b"y\n")
        process.stdin.flush()
        self.wait_until_started()
        os.killpg(process.pid, signal.SIGINT)
        output, error = process.communicate(timeout=60)
        self.assertEqual(output.decode(), listing() + final_list(CHOSEN) + CONFIRM + "\nDeleting branches...\n" +
                         git_said + "\nDone, but these branches could not be deleted:\nmerged-b\nunmerged\n")
        self.assertEqual(error.decode(), "Failed to run git branch -D -- merged-b: killed by signal 2 (Interrupt)\n"
                                         "Interrupted. Not attempted: unmerged\n")
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "merged-b", "unmerged"])

    def test_a_termination_while_git_deletes_lets_that_git_finish(self):
        # Sent to the program alone: its Git goes on, deletes merged-b, and
        # is waited for; nothing after it starts.
        go = self.box.root / "go"
        os.mkfifo(go)
        environment = self.git_stopping_at("merged-b", f'read line < "{go}"; exec "$GIT" "$@"')
        git_said = self.box.deleted(["Upper", "merged-a", "merged-b"])
        process = self.start(environment)
        process.stdin.write(b"y\n")
        process.stdin.flush()
        self.wait_until_started()
        process.send_signal(signal.SIGTERM)
        with open(go, "w", encoding="utf-8") as going:
            going.write("go\n")
        output, error = process.communicate(timeout=60)
        self.assertEqual(output.decode(), listing() + final_list(CHOSEN) + CONFIRM + "\nDeleting branches...\n" +
                         git_said + "\nDone, but these branches could not be deleted:\nunmerged\n")
        self.assertEqual(error.decode(), "Interrupted. Not attempted: unmerged\n")
        self.assertEqual(process.returncode, -signal.SIGTERM)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged"])

    def test_ctrl_c_at_the_confirmation_ends_the_run_with_nothing_deleted(self):
        process = self.start(self.box.environment)
        shown = b""
        while not shown.endswith(CONFIRM.encode()):
            chunk = process.stdout.read1(4096)
            self.assertTrue(chunk, shown)
            shown += chunk
        before = self.box.branches()
        os.killpg(process.pid, signal.SIGINT)
        output, error = process.communicate(timeout=60)
        self.assertEqual((shown + output).decode(), listing() + final_list(CHOSEN) + CONFIRM)
        self.assertEqual((error.decode(), process.returncode), ("", -signal.SIGINT))
        self.assertEqual(self.box.branches(), before)

    def test_an_interrupt_the_program_was_started_ignoring_stays_ignored(self):
        # As under `nohup` or in a shell's background job: the Git that
        # runs ignores it as well, and the deletions go on to the end.
        go = self.box.root / "go"
        os.mkfifo(go)
        environment = self.git_stopping_at("merged-b", f'read line < "{go}"; exec "$GIT" "$@"')
        git_said = self.box.deleted(CHOSEN)
        process = self.start(environment, preexec=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
        process.stdin.write(b"y\n")
        process.stdin.flush()
        self.wait_until_started()
        os.killpg(process.pid, signal.SIGINT)
        with open(go, "w", encoding="utf-8") as going:
            going.write("go\n")
        output, error = process.communicate(timeout=60)
        self.assertEqual(output.decode(), listing() + final_list(CHOSEN) + CONFIRM + "\nDeleting branches...\n" +
                         git_said + "Done.\n")
        self.assertEqual((error.decode(), process.returncode), ("", 0))
