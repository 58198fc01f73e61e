"""The sessions that README and the manual page show are what the program
prints: the same dialogue run against a real repository made to match
them, standard output and standard error as a terminal shows them, the
answers each session types after its prompts."""

import re
import tempfile
import unittest
from pathlib import Path

from manual_page import SOURCE as MANUAL_PAGE, displays
from repository import info_step_five, require_program, start_clone

README = Path(__file__).resolve().parents[2] / "README.md"
# Where the sessions say the remote is.
SHOWN_REMOTE = "github.com:team/app"
PROMPTS = ("Selection: ", "Really delete? (y/N): ")


def readme_session() -> str:
    """The first session README shows, from the command on: what the
    terminal holds after "$ twigsweep"."""
    found = re.search(r"```\n\$ twigsweep\n(.*?)```", README.read_text(encoding="utf-8"), re.DOTALL)
    if not found:
        raise AssertionError("README shows no session of twigsweep")
    return found.group(1)


def manual_page_session() -> str:
    """The session of the manual page's examples, as it renders, from the command on."""
    for block in displays(MANUAL_PAGE.read_text(encoding="utf-8")):
        if block[0] == "$ twigsweep":
            return "".join(f"{line}\n" for line in block[1:])
    raise AssertionError("the manual page shows no session of twigsweep")


def readme_commands() -> list[str]:
    """The lines of README's shell blocks."""
    blocks = re.findall(r"(?ms)^```sh\n(.*?)^```$", README.read_text(encoding="utf-8"))
    return [line for block in blocks for line in block.splitlines()]


def manual_page_lines() -> list[str]:
    """The lines of the manual page's displays, as they render."""
    return [line for block in displays(MANUAL_PAGE.read_text(encoding="utf-8")) for line in block]


PAGES = {"README": readme_commands, "the manual page": manual_page_lines}


def answers(session: str) -> list[str]:
    """What the session types after each prompt."""
    typed = [re.search(rf"(?m)^{re.escape(prompt)}(.*)$", session) for prompt in PROMPTS]
    if not all(typed):
        raise AssertionError(f"the session does not answer both prompts:\n{session}")
    return [found.group(1) for found in typed]


def as_typed(output: str, typed: list[str]) -> str:
    """The run's output as a terminal shows it, each answer echoed after its prompt."""
    for prompt, answer in zip(PROMPTS, typed):
        output = output.replace(prompt, f"{prompt}{answer}\n", 1)
    return output


def refusal_lines(text: str) -> str:
    """Git's own words refusing a deletion: they differ between Git versions."""
    return "".join(line for line in text.splitlines(keepends=True)
                   if line.startswith(("error:", "hint:", "If you are sure")))


class ShownSessions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-readme-")
        self.addCleanup(folder.cleanup)
        box = start_clone(Path(folder.name) / "sandbox")
        for name in ["experiment", "feature/login", "fix/typo"]:
            box.git("branch", name)
        box.git("checkout", "--quiet", "experiment")
        # A change of its own, which the sessions then say where to find.
        (box.work / "idea.txt").write_text("an idea\n")
        box.git("add", "idea.txt")
        box.git("commit", "--quiet", "-m", "an idea that went nowhere")
        box.git("checkout", "--quiet", "fix/typo")
        box.git("push", "--quiet", "-u", "origin", "experiment", "feature/login", "fix/typo")
        # Merged or dropped on the remote, by someone else.
        box.git("branch", "--quiet", "-D", "experiment", "feature/login", "fix/typo", cwd=box.remote)
        self.box = box

    def assertSessionIsWhatTheProgramPrints(self, shown: str):
        typed = answers(shown)
        run = self.box.run(stdin="".join(f"{answer}\n" for answer in typed).encode(), merge_error=True)
        self.assertEqual(run.status, 0)
        # The fetch names the remote by its address: the sessions' is made up.
        printed = as_typed(re.sub(r"^From .*$", f"From {SHOWN_REMOTE}", run.output, count=1, flags=re.MULTILINE),
                           typed)
        # This Git's words for its refusal stand where the session has those of the Git it was made with.
        self.assertIn(refusal_lines(shown), shown)
        self.assertEqual(printed, shown.replace(refusal_lines(shown), refusal_lines(printed)))
        self.assertNotEqual(refusal_lines(printed), "")

    def test_the_session_readme_shows_is_what_the_program_prints(self):
        self.assertSessionIsWhatTheProgramPrints(readme_session())

    def test_the_session_the_manual_page_shows_is_what_the_program_prints(self):
        self.assertSessionIsWhatTheProgramPrints(manual_page_session())


    def test_the_pages_quote_info_step_five_as_the_program_prints_it(self):
        for page, page_lines in PAGES.items():
            with self.subTest(page):
                self.assertIn(info_step_five(), page_lines())

    def test_a_deleted_branch_comes_back_as_the_pages_show(self):
        session = readme_session()
        printed = self.box.run(stdin="".join(f"{answer}\n" for answer in answers(session)).encode()).output
        for page, page_lines in PAGES.items():
            with self.subTest(page):
                restoring = [re.fullmatch(r"git branch (\S+) ([0-9a-f]{7,})", line) for line in page_lines()]
                [(name, commit)] = [found.groups() for found in restoring if found]
                # The commit is the one Git named when it deleted the branch.
                self.assertIn(f"Deleted branch {name} (was {commit}).\n", printed)
                self.assertIn(f"Deleted branch {name} (was {commit}).", session)
                self.assertNotIn(name, self.box.git("branch", "--list", name))
                self.box.git("branch", name, commit)
                self.assertEqual(self.box.git("rev-parse", "--short", name).strip(), commit)
                self.box.git("branch", "--quiet", "-D", name)


if __name__ == "__main__":
    unittest.main()
