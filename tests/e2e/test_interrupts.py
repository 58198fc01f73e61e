"""An interrupt during the deletions: the Git that runs gets it too and is
waited for, no other Git starts, and the report still names what is left;
the run then ends as the interrupt ends a program, without telling where
the work of a refused branch is. Before the confirmation an interrupt ends
the run at once, with nothing deleted."""

import os
import signal
import time
import unittest
from pathlib import Path

from repository import (CONFIRM, EMULATOR, GONE, TEXT_DEADLINE, SandboxTest, Session, final_list, interrupted_report,
                        listing, program, transcript)

CHOSEN = ["Upper", "merged-a", "merged-b", "unmerged"]
# What the stand-in Git says when it has started, on the program's output.
STARTED = "the stand-in Git started\n"
ASKED = listing() + final_list(CHOSEN) + CONFIRM


class Interrupted(SandboxTest):
    def start(self, environment: dict, preexec=None, force=True, answer=True) -> Session:
        """The program under --all (and --force unless `force` is false) in
        a process group of its own, as a shell starts a job, so that a
        signal to the group reaches it and its Git alike, and none other;
        y is its answer at the confirmation, unless `answer` is false."""
        arguments = ("--all", "--force") if force else ("--all",)
        session = Session(program(*arguments), cwd=self.box.work, env=environment, process_group=0,
                          preexec_fn=preexec)
        self.addCleanup(self.end_group, session)
        if answer:
            session.answer(CONFIRM, b"y\n")
        return session

    @staticmethod
    def end_group(session: Session) -> None:
        """Nothing of a failed test's job is left running: a stand-in Git
        that sleeps holds the output open, so the whole group goes."""
        try:
            os.killpg(session.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        session.kill()

    def git_stopping_at(self, name: str, then: str, flag: str = "-D") -> dict:
        """A Git that, asked to delete `name` (with `flag`), says STARTED and
        then runs the shell code `then`."""
        return self.box.wrapped_git(f'"branch {flag} -- {name}"', f'printf "{STARTED.strip()}\\n"; {then}')

    def gate(self) -> str:
        """A pipe that the stand-in Git waits at (`read line < PIPE`) until
        `open_gate` is called; gives the shell text that waits."""
        gate = self.box.root / "gate"
        os.mkfifo(gate)
        return f'read line < "{gate}"'

    def open_gate(self) -> None:
        # Held open for reading and writing, the pipe neither blocks this
        # test nor loses the line, whether the stand-in waits at it already,
        # comes to it later, or never does.
        gate = os.open(self.box.root / "gate", os.O_RDWR)
        self.addCleanup(os.close, gate)
        os.write(gate, b"go\n")

    def test_ctrl_c_while_git_deletes_leaves_a_true_report(self):
        # merged-b's Git is stopped by the interrupt the terminal sends to
        # the whole job; unmerged is never attempted.
        environment = self.git_stopping_at("merged-b", 'exec sleep 600')
        git_said = self.box.deleted(["Upper", "merged-a"])
        process = self.start(environment)
        process.wait_for(STARTED)  # the stand-in runs from here on
        os.killpg(process.pid, signal.SIGINT)
        run = process.finish()
        self.assertEqual(run.output, ASKED + "\nDeleting branches...\n" + git_said + STARTED +
                         interrupted_report(["merged-b", "unmerged"], not_attempted=1))
        self.assertEqual(run.error, "Failed to run git branch -D -- merged-b: killed by signal 2 (Interrupt)\n")
        self.assertEqual(run.status, -signal.SIGINT)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "merged-b", "unmerged"])

    def test_after_an_interrupt_the_report_does_not_tell_where_refused_work_is(self):
        # Without --force: Git refuses unmerged, then the interrupt stops
        # the deletion after it. The report and its tip stand; the user
        # wants the run over, so where the work is is not looked for.
        environment = self.git_stopping_at("zz-last", "exec sleep 600", flag="-d")
        self.box.add_gone_branch("zz-last")
        gone = [*GONE, "zz-last"]
        chosen = [name for name in gone if name != "current-gone"]
        git_said = self.box.deleted(["Upper", "merged-a", "merged-b"])
        refusal = self.box.refusal("unmerged")
        process = self.start(environment, force=False)
        process.wait_for(STARTED)  # the stand-in runs from here on
        os.killpg(process.pid, signal.SIGINT)
        run = process.finish()
        self.assertEqual(run.output, transcript(gone, asked=False, chosen=chosen, git_said=git_said + STARTED,
                                                report=interrupted_report(["unmerged", "zz-last"], tip=True)))
        self.assertEqual(run.error, refusal + "Failed to run git branch -d -- zz-last: killed by signal 2 "
                                              "(Interrupt)\n")
        self.assertEqual(run.status, -signal.SIGINT)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged", "zz-last"])

    def test_a_termination_while_git_deletes_lets_that_git_finish(self):
        # Sent to the program alone: its Git goes on, deletes merged-b, and
        # is waited for; nothing after it starts.
        environment = self.git_stopping_at("merged-b", f'{self.gate()}; exec "$GIT" "$@"')
        git_said = self.box.deleted(["Upper", "merged-a", "merged-b"])
        process = self.start(environment)
        process.wait_for(STARTED)  # the stand-in runs from here on
        os.kill(process.pid, signal.SIGTERM)
        self.open_gate()
        run = process.finish()
        deleted_b = git_said.splitlines(keepends=True)[-1]
        self.assertEqual(run.output, ASKED + "\nDeleting branches...\n" +
                         git_said.replace(deleted_b, STARTED + deleted_b) + interrupted_report(["unmerged"], 1))
        self.assertEqual(run.error, "")
        self.assertEqual(run.status, -signal.SIGTERM)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged"])

    def wait_until_delivered(self, session: Session, signum: int) -> None:
        """Returns once `signum` no longer waits to be delivered to the
        program, as Linux tells in /proc; fails after TEXT_DEADLINE."""
        bit = 1 << (signum - 1)
        ends = time.monotonic() + TEXT_DEADLINE
        while time.monotonic() < ends:
            fields = dict(line.split(":", 1) for line in Path(f"/proc/{session.pid}/status").read_text().splitlines())
            if not (int(fields["SigPnd"], 16) | int(fields["ShdPnd"], 16)) & bit:
                return
            time.sleep(0.01)
        self.fail(f"signal {signum} was not delivered within {TEXT_DEADLINE} s")

    @unittest.skipUnless(Path("/proc/self/status").exists(), "no /proc to tell when a signal was delivered")
    def test_a_second_interrupt_while_git_deletes_still_leaves_a_true_report(self):
        # To the program alone, twice: its Git goes on and deletes merged-b.
        environment = self.git_stopping_at("merged-b", f'{self.gate()}; exec "$GIT" "$@"')
        git_said = self.box.deleted(["Upper", "merged-a", "merged-b"])
        process = self.start(environment)
        process.wait_for(STARTED)
        process.process.send_signal(signal.SIGINT)
        # Two signals sent at once may arrive as one.
        self.wait_until_delivered(process, signal.SIGINT)
        process.process.send_signal(signal.SIGINT)
        self.open_gate()
        run = process.finish()
        deleted_b = git_said.splitlines(keepends=True)[-1]
        self.assertEqual(run.output, ASKED + "\nDeleting branches...\n" +
                         git_said.replace(deleted_b, STARTED + deleted_b) + interrupted_report(["unmerged"], 1))
        self.assertEqual((run.error, run.status), ("", -signal.SIGINT))
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged"])

    def git_stopping_in_the_report(self, then: str) -> dict:
        """A Git that, the second time it is asked for the tips of the local
        branches (the listing of what is left, after the check before the
        deletions), says STARTED on its error stream, which the program
        passes on, and then runs the shell code `then`."""
        count = self.box.root / "tip-listings"
        return self.box.wrapped_git(
            "*objectname:short*",
            f'echo x >> "{count}"; if [ "$(wc -l < "{count}")" -eq 2 ]; then printf "{STARTED.strip()}\\n" >&2; '
            f"{then}; fi")

    def interrupt_while_what_is_left_is_listed(self, then: str, interrupt) -> None:
        """The run without --force, interrupted by `interrupt(session)` once
        the stand-in Git lists what is left, and going on with `then`: the
        report is the interrupted one, and so is the end."""
        refusal = self.box.refusal("unmerged")
        git_said = self.box.deleted(["Upper", "merged-a", "merged-b"])
        process = self.start(self.git_stopping_in_the_report(then), force=False)
        process.wait_for_error(STARTED)  # the stand-in runs from here on
        interrupt(process)
        run = process.finish()
        self.assertEqual(run.output, transcript(asked=False, chosen=CHOSEN, git_said=git_said,
                                                report=interrupted_report(["unmerged"], tip=True)))
        self.assertEqual(run.error, refusal + STARTED)
        self.assertEqual(run.status, -signal.SIGINT)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged"])

    def test_ctrl_c_while_what_is_left_is_listed_lists_it_again(self):
        # The interrupt the terminal sends to the whole job stops the
        # listing's Git too.
        self.interrupt_while_what_is_left_is_listed("exec sleep 600", lambda session: os.killpg(session.pid, signal.SIGINT))

    def test_an_interrupt_to_the_program_alone_while_what_is_left_is_listed_is_not_lost(self):
        def interrupt(session):
            session.process.send_signal(signal.SIGINT)
            self.open_gate()
        self.interrupt_while_what_is_left_is_listed(self.gate(), interrupt)

    def test_ctrl_c_at_the_confirmation_ends_the_run_with_nothing_deleted(self):
        process = self.start(self.box.environment, answer=False)
        process.wait_for(CONFIRM)
        before = self.box.branches()
        os.killpg(process.pid, signal.SIGINT)
        run = process.finish()
        self.assertEqual(run.output, ASKED)
        self.assertEqual((run.error, run.status), ("", -signal.SIGINT))
        self.assertEqual(self.box.branches(), before)

    @unittest.skipIf(EMULATOR, "the emulator does not hand an ignored signal on to the programs it starts")
    def test_an_interrupt_the_program_was_started_ignoring_stays_ignored(self):
        # As under `nohup` or in a shell's background job: the Git that
        # runs ignores it as well, and the deletions go on to the end.
        environment = self.git_stopping_at("merged-b", f'{self.gate()}; exec "$GIT" "$@"')
        git_said = self.box.deleted(CHOSEN)
        process = self.start(environment, preexec=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
        process.wait_for(STARTED)  # the stand-in runs from here on
        os.killpg(process.pid, signal.SIGINT)
        self.open_gate()
        run = process.finish()
        deleted_b = git_said.splitlines(keepends=True)[2]
        self.assertEqual(run.output, ASKED + "\nDeleting branches...\n" +
                         git_said.replace(deleted_b, STARTED + deleted_b) + "Done.\n")
        self.assertEqual((run.error, run.status), ("", 0))
