"""Where the work of the branches Git refused is: after the report's tip,
one line per refused branch that can be told, on real repositories whose
branches were merged by squash, by rebase, in part, by hand, elsewhere, or
not at all."""

import re
import subprocess
import tempfile
from pathlib import Path

from repository import Sandbox, SandboxTest, by_bytes, require_program, start_clone, transcript
from test_formats import skip_unless_git_makes

HEADER = "\nWhere their work is:\n"
# 2026-01-01T00:00:00Z, the harness's date, for the commits made in bulk.
FIXED_TIME = "1767225600 +0000"
# How many of the checked-out branch's newest commits the program searches
# for a merge base.
COMPARED_HISTORY = 10000


def in_already(name: str, current: str) -> str:
    return (f"  {name}: its changes are in {current} already (a squash or rebase merge), "
            "so --force loses none of them.\n")


def behind_upstream(name: str, ref: str, current: str) -> str:
    return f"  {name}: merged into {ref}, which {current} is behind: pull, then run again.\n"


def in_default(name: str, ref: str) -> str:
    return f"  {name}: merged into {ref}: run again from the branch you merge into, up to date.\n"


def not_in(name: str, current: str, count: int, word: str | None = None) -> str:
    """The line of a branch with `count` commits of its own; `word` is
    the range as the shell must read it, where it differs from the range."""
    commits = "1 commit" if count == 1 else f"{count} commits"
    return f"  {name}: {commits} not in {current}: git log {word or f'{current}..{name}'}\n"


def where(lines) -> str:
    return HEADER + "".join(lines) if lines else ""


# The block's Git commands as the program runs them ("$*" of the Git it
# starts), ids shown as <id>, in their order for one history.
BLOCK = [
    "-c color.branch=never for-each-ref --format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)"
    "%00%(upstream:remotename)%00%(HEAD)%00 refs/heads/ refs/remotes/",
    "-c color.branch=never -c core.warnAmbiguousRefs=false rev-parse --verify HEAD^{commit}",
    "-c color.branch=never rev-list --parents --stdin",
    f"-c color.branch=never rev-list --parents --topo-order --max-count={COMPARED_HISTORY} <id>",
    "-c color.branch=never diff-tree --stdin -p --binary --always --no-renames",
    "-c color.branch=never patch-id --stable",
]
OBJECT_ID = re.compile(r"\b[0-9a-f]{40}(?:[0-9a-f]{24})?\b")


def shape(command: str) -> str:
    return OBJECT_ID.sub("<id>", command)


def block_commands(log: list[str]) -> list[str]:
    return [command for command in map(shape, log) if command in BLOCK]


# Building the repositories. Every branch starts from main and the
# checkout goes back to main, so that each step reads alone.

def commit(box: Sandbox, message: str, files: dict | None = None) -> None:
    """A commit on the checked-out branch writing `files` (name: text); an empty one without."""
    if not files:
        box.git("commit", "--quiet", "--allow-empty", "-m", message)
        return
    for name, text in files.items():
        (box.work / name).write_text(text)
    box.git("add", "--", *files)
    box.git("commit", "--quiet", "-m", message)


def topic(box: Sandbox, name: str, *changes, start: str = "main") -> None:
    """Branch `name` from `start` with one commit per change (a dict of files, or None for an empty one)."""
    box.git("checkout", "--quiet", "-b", name, start)
    for number, files in enumerate(changes, start=1):
        commit(box, f"{name}, change {number}", files)
    box.git("checkout", "--quiet", "main")


def squash(box: Sandbox, name: str) -> None:
    box.git("merge", "--squash", name)
    box.git("commit", "--quiet", "-m", f"squash of {name}")


def merge(box: Sandbox, name: str) -> None:
    box.git("merge", "--quiet", "--no-ff", "-m", f"merge of {name}", name)


def cherry_pick(box: Sandbox, *commits: str) -> None:
    """Applies `commits` again onto main. Under the fixed dates a commit
    applied onto its own parent comes out as the very same commit, so main
    must have moved first for the copies to be new ones."""
    box.git("cherry-pick", *commits)


def gone(box: Sandbox, *names: str) -> None:
    """Pushes the branches with their upstreams set, then deletes them on the remote."""
    box.git("push", "--quiet", "-u", "origin", *names)
    box.git("push", "--quiet", "origin", "--delete", *names)


def refused_in_place(box: Sandbox, *words: str) -> str:
    """What Git says refusing `git branch WORDS` in the clone itself, for a
    refusal whose words name the clone's own path (a held lock)."""
    done = subprocess.run(["git", "branch", *words], cwd=box.work, env=box.environment,
                          capture_output=True, text=True, timeout=60, check=False)
    if done.returncode == 0:
        raise AssertionError(f"git branch {' '.join(words)} succeeded, which was to be refused")
    return done.stderr


def lock(test: SandboxTest, box: Sandbox, name: str) -> None:
    """Holds the lock of branch `name`'s ref, as a Git that crashed would leave it."""
    ref = box.work / ".git" / "refs" / "heads" / name
    if not ref.is_file():
        test.skipTest(f"branch {name} is not a loose ref in a files backend here, so no lock file holds it")
    ref.with_name(name + ".lock").touch()


def logging_git(box: Sandbox) -> tuple[dict, Path]:
    """An environment whose Git writes each command's words to a log, and the log."""
    log = box.root / "commands.log"
    return box.wrapped_git("*", f"printf '%s\\n' \"$*\" >> '{log}'"), log


def logged(log: Path) -> list[str]:
    return log.read_text().splitlines() if log.exists() else []


class WorkTest(SandboxTest):
    """Each case builds its own small remote and clone: the standard clone,
    which the harness would make and copy for every test, fits none."""

    @classmethod
    def setUpClass(cls):
        require_program()

    def setUp(self):
        pass

    def new_box(self) -> Sandbox:
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-e2e-")
        self.addCleanup(folder.cleanup)
        return start_clone(Path(folder.name) / "sandbox", self.settings)

    def copy_of(self, box: Sandbox) -> Sandbox:
        """A copy of `box`, made as the harness copies its standard clone."""
        self.template = box.root
        return self.fresh_box()

    def assertWhere(self, box: Sandbox, refused, lines, *, deleted=(), current="main", refusals=None,
                    arguments=("--all",), environment=None, error_after=""):
        """Runs the program in `box` over every gone branch and holds the
        whole run: the `deleted` branches go, the `refused` ones stay with
        Git's own words (`refusals` where they are not those of a copy),
        then the block of `lines`, and `error_after` after Git's words."""
        listed = by_bytes([*refused, *deleted])
        said = {name: (refusals or {}).get(name) or box.refusal(name) for name in refused}
        git_said = box.deleted([name for name in listed if name in deleted])
        output = transcript(listed, current, asked=False, chosen=listed, git_said=git_said,
                            refused=[name for name in listed if name in refused]) + where(lines)
        error = "".join(said[name] for name in listed if name in refused) + error_after
        run = box.run(*arguments, stdin=b"y\n", environment=environment)
        self.assertRun(run, output, error)
        self.assertEqual([name for name in box.branches() if name in listed], by_bytes(refused))
        return run


class FromTheCheckedOutBranch(WorkTest):
    """Squash, rebase, partial and hand-made merges into the checked-out branch."""

    def squash_then_more(self, box):
        topic(box, "squashed", {"a": "1\n"}, {"b": "2\n"})
        squash(box, "squashed")
        commit(box, "main moves on", {"c": "3\n"})
        gone(box, "squashed")
        return ["squashed"], [in_already("squashed", "main")], []

    def rebased(self, box):
        # Each commit applied again onto a main that moved first: new ids,
        # the same patches, one commit each.
        topic(box, "rebased", {"a": "1\n"}, {"b": "2\n"})
        commit(box, "main moves first", {"c": "3\n"})
        cherry_pick(box, "rebased~1", "rebased")
        gone(box, "rebased")
        return ["rebased"], [in_already("rebased", "main")], []

    def picked_in_part(self, box):
        # One, a side branch merged in, two: only one reaches main, and all
        # four commits, the merge among them, are the branch's own.
        topic(box, "partly", {"a": "1\n"})
        topic(box, "side", {"s": "1\n"}, start="partly")
        box.git("checkout", "--quiet", "partly")
        commit(box, "partly, two", {"b": "2\n"})
        merge(box, "side")
        box.git("checkout", "--quiet", "main")
        box.git("branch", "--quiet", "-D", "side")
        commit(box, "main moves first", {"c": "3\n"})
        cherry_pick(box, "partly~2")
        gone(box, "partly")
        return ["partly"], [not_in("partly", "main", 4)], []

    def every_commit_picked_but_a_merge_among_them(self, box):
        # Each commit's patch is in main, one by one, but a merge's own
        # change has no patch of its own to find.
        topic(box, "merging", {"a": "1\n"})
        topic(box, "side", {"s": "1\n"}, start="merging")
        box.git("checkout", "--quiet", "merging")
        merge(box, "side")
        box.git("checkout", "--quiet", "main")
        box.git("branch", "--quiet", "-D", "side")
        commit(box, "main moves first", {"c": "3\n"})
        cherry_pick(box, "merging^1", "merging^2")
        gone(box, "merging")
        return ["merging"], [not_in("merging", "main", 3)], []

    def changed_after_its_squash(self, box):
        topic(box, "grown", {"a": "1\n"}, {"b": "2\n"})
        squash(box, "grown")
        box.git("checkout", "--quiet", "grown")
        commit(box, "grown, after the squash", {"c": "3\n"})
        box.git("checkout", "--quiet", "main")
        gone(box, "grown")
        return ["grown"], [not_in("grown", "main", 3)], []

    def squashed_through_a_conflict(self, box):
        # main changed the same line first, so the squash commit's change is
        # the resolution against main's line, not the branch's change.
        commit(box, "a file both change", {"f": "base\n"})
        topic(box, "resolved", {"f": "topic's\n"})
        commit(box, "main changes the line", {"f": "main's\n"})
        done = subprocess.run(["git", "merge", "--squash", "resolved"], cwd=box.work, env=box.environment,
                              capture_output=True, timeout=60, check=False)
        self.assertNotEqual(done.returncode, 0, "the squash was to conflict")
        (box.work / "f").write_text("by hand\n")
        box.git("add", "f")
        box.git("commit", "--quiet", "-m", "squash of resolved, by hand")
        gone(box, "resolved")
        return ["resolved"], [not_in("resolved", "main", 1)], []

    def squashed_with_other_white_space(self, box):
        # Git's patch ids pass over white space and line ends, which may be
        # code (a Python block's indentation) or a file's format: the
        # squash that changed them is not the branch's change.
        for name, theirs, ours in [("indented", "if x:\n    y\n", "if x:\n  y\n"),
                                   ("crlf", "a\r\n", "a\n")]:
            topic(box, name, {name: theirs})
            commit(box, f"{name}, squashed otherwise", {name: ours})
        gone(box, "crlf", "indented")
        return ["crlf", "indented"], [not_in("crlf", "main", 1), not_in("indented", "main", 1)], []

    def redoes_what_main_undid_before_it_began(self, box):
        # main's own copy of the change lies before the branch's merge base,
        # so it does not count; another branch's older base must not make
        # it count either.
        topic(box, "early", {"e": "1\n"})
        commit(box, "main adds f", {"f": "1\n"})
        box.git("rm", "--quiet", "f")
        box.git("commit", "--quiet", "-m", "main removes f")
        topic(box, "redo", {"f": "1\n"})
        gone(box, "early", "redo")
        return ["early", "redo"], [not_in("early", "main", 1), not_in("redo", "main", 1)], []

    def only_empty_commits(self, box):
        topic(box, "empty", None, None)
        gone(box, "empty")
        return ["empty"], [in_already("empty", "main")], []

    def several_each_at_its_turn(self, box):
        # The merged one goes and says nothing; the others in the report's order.
        topic(box, "c-open", {"c": "1\n"})
        topic(box, "a-squashed", {"a": "1\n"})
        topic(box, "b-merged", {"b": "1\n"})
        squash(box, "a-squashed")
        merge(box, "b-merged")
        gone(box, "a-squashed", "b-merged", "c-open")
        return ["a-squashed", "c-open"], [in_already("a-squashed", "main"), not_in("c-open", "main", 1)], ["b-merged"]

    def test_each_branch_is_told_where_its_work_is(self):
        cases = [self.squash_then_more, self.rebased, self.picked_in_part,
                 self.every_commit_picked_but_a_merge_among_them, self.changed_after_its_squash,
                 self.squashed_through_a_conflict, self.squashed_with_other_white_space,
                 self.redoes_what_main_undid_before_it_began,
                 self.only_empty_commits, self.several_each_at_its_turn]
        for build in cases:
            with self.subTest(build.__name__):
                box = self.new_box()
                refused, lines, deleted = build(box)
                box.git("push", "--quiet", "origin", "main")
                self.assertWhere(box, refused, lines, deleted=deleted)

    def test_the_command_shown_lists_the_commits_counted_whatever_the_names(self):
        # Names from a remote may hold what a shell reads specially; the
        # command must be one a user can paste, and list what it counts.
        cases = [
            # (the checked-out branch, the refused branch, the command's range as printed)
            ("main", "v1.0/fix+x,y@z%w=q_r-s", "main..v1.0/fix+x,y@z%w=q_r-s"),
            ("main", "it's", "'main..it'\\''s'"),
            ("main", "a&b;$x", "'main..a&b;$x'"),
            ("main", "naïve", "'main..naïve'"),
            ("dev(x)", "open", "'dev(x)..open'"),
        ]
        for current, name, word in cases:
            with self.subTest(current=current, name=name):
                box = self.new_box()
                topic(box, name, {"a": "1\n"}, {"b": "2\n"})
                gone(box, name)
                if current != "main":
                    box.git("checkout", "--quiet", "-b", current)
                    box.git("push", "--quiet", "-u", "origin", current)
                run = self.assertWhere(box, [name], [not_in(name, current, 2, word)], current=current)
                shown = run.output.rsplit(": git log ", 1)[1].rstrip("\n")
                listed = subprocess.run(["sh", "-c", f"git log --format=%H {shown}"], cwd=box.work,
                                        env=box.environment, capture_output=True, text=True, timeout=60, check=True)
                self.assertEqual(listed.stdout.split(), box.git("rev-list", name, "--not", current).split())
                self.assertEqual(len(listed.stdout.split()), 2)


@skip_unless_git_makes("--object-format=sha256")
class Sha256FromTheCheckedOutBranch(FromTheCheckedOutBranch):
    """The same with SHA-256 objects, whose longer ids every command of the block reads."""

    settings = {"GIT_DEFAULT_HASH": "sha256"}

    def new_box(self) -> Sandbox:
        box = super().new_box()
        self.assertEqual(box.git("rev-parse", "--show-object-format").strip(), "sha256")
        return box


class MergedElsewhere(WorkTest):
    """Merged into the upstream the clone has not pulled, or into the
    remote's default branch while another branch is checked out."""

    def into_the_upstream_only(self, box, how, name):
        box.git("checkout", "--quiet", "--detach", "main")
        how(box, name)
        box.git("push", "--quiet", "origin", "HEAD:refs/heads/main")
        box.git("checkout", "--quiet", "main")

    def into_the_default_from_a_feature(self, box, how, name, remote="origin"):
        """Merged into the main of `remote`, the remote of the feature
        branch that is then checked out."""
        if remote != "origin":
            # The fetch prunes the checked-out branch's remote, so its
            # default branch counts, not origin's, which lacks the merge.
            box.git("init", "--quiet", "--bare", str(box.root / f"{remote}.git"), cwd=box.root)
            box.git("remote", "add", remote, str(box.root / f"{remote}.git"))
            box.git("remote", "set-head", "origin", "main")
        topic(box, "feature", {"f": "1\n"})
        box.git("push", "--quiet", "-u", remote, "feature")
        how(box, name)
        box.git("push", "--quiet", remote, "main")
        box.git("remote", "set-head", remote, "main")
        box.git("checkout", "--quiet", "feature")

    def into_the_default_of_another_remote(self, box, how, name):
        self.into_the_default_from_a_feature(box, how, name, remote="fork")

    def into_main_then_main_behind(self, box, how, name):
        # In main itself, and in what main is behind: main's own comes first.
        how(box, name)
        box.git("push", "--quiet", "origin", "main")
        self.into_the_upstream_only(box, lambda box, _: commit(box, "elsewhere", {"e": "1\n"}), name)

    def test_the_branch_to_pull_or_to_run_from_is_named(self):
        cases = [
            (self.into_the_upstream_only, squash, "main", behind_upstream("topic", "origin/main", "main")),
            (self.into_the_upstream_only, merge, "main", behind_upstream("topic", "origin/main", "main")),
            (self.into_the_default_from_a_feature, squash, "feature", in_default("topic", "origin/main")),
            (self.into_the_default_from_a_feature, merge, "feature", in_default("topic", "origin/main")),
            (self.into_the_default_of_another_remote, squash, "feature", in_default("topic", "fork/main")),
            (self.into_main_then_main_behind, squash, "main", in_already("topic", "main")),
        ]
        for build, how, current, line in cases:
            with self.subTest(build.__name__, how=how.__name__):
                box = self.new_box()
                topic(box, "topic", {"t": "1\n"}, {"u": "2\n"})
                build(box, how, "topic")
                gone(box, "topic")
                self.assertWhere(box, ["topic"], [line], current=current)


class DetachedHead(WorkTest):
    def test_head_stands_for_the_branch(self):
        box = self.new_box()
        topic(box, "squashed", {"s": "1\n"})
        topic(box, "open", {"o": "1\n"})
        topic(box, "elsewhere", {"e": "1\n"})
        squash(box, "squashed")
        box.git("checkout", "--quiet", "--detach", "main")
        merge(box, "elsewhere")
        box.git("push", "--quiet", "origin", "HEAD:refs/heads/main")
        box.git("checkout", "--quiet", "--detach", "main")
        # With no branch checked out, the fetch prunes origin, whose
        # default branch is then the one to run from.
        box.git("remote", "set-head", "origin", "main")
        gone(box, "squashed", "open", "elsewhere")
        self.assertWhere(box, ["elsewhere", "open", "squashed"],
                         [in_default("elsewhere", "origin/main"), not_in("open", "HEAD", 1),
                          in_already("squashed", "HEAD")], current=None)


class RefusedForAnotherReason(WorkTest):
    def test_a_branch_in_the_checked_out_history_gets_no_line(self):
        # Merged, so `git branch -d` would delete it, but its ref is locked.
        cases = [
            ([], []),
            (["open"], [not_in("open", "main", 1)]),
        ]
        for others, lines in cases:
            with self.subTest(others=others):
                box = self.new_box()
                topic(box, "locked", {"l": "1\n"})
                merge(box, "locked")
                for name in others:
                    topic(box, name, {name: "1\n"})
                gone(box, "locked", *others)
                lock(self, box, "locked")
                self.assertWhere(box, ["locked", *others], lines,
                                 refusals={"locked": refused_in_place(box, "-d", "--", "locked")})


class Force(WorkTest):
    def test_no_block_and_none_of_its_commands(self):
        # Even -D fails on a locked ref, so a branch is refused here too,
        # and without --force it would have a line.
        box = self.new_box()
        topic(box, "locked", {"l": "1\n"})
        topic(box, "open", {"o": "1\n"})
        squash(box, "locked")
        gone(box, "locked", "open")
        lock(self, box, "locked")
        unforced = self.copy_of(box)
        environment, log = logging_git(box)
        self.assertWhere(box, ["locked"], [], deleted=["open"], arguments=("--all", "--force"),
                         environment=environment, refusals={"locked": refused_in_place(box, "-D", "--", "locked")})
        self.assertEqual(block_commands(logged(log)), [])
        self.assertTrue(any(command.endswith("branch -D -- locked") for command in logged(log)))

        environment, log = logging_git(unforced)
        self.assertWhere(unforced, ["locked", "open"], [in_already("locked", "main"), not_in("open", "main", 1)],
                         environment=environment,
                         refusals={"locked": refused_in_place(unforced, "-d", "--", "locked")})
        self.assertEqual(block_commands(logged(log)), BLOCK)


class BlockCommandFails(WorkTest):
    def test_the_report_stands_and_the_failure_is_told(self):
        cases = [
            # (the shell pattern of the command, its words in the failure line)
            ('*"%(upstream:remotename)%00%(HEAD)%00 refs/heads/ refs/remotes/"',
             "for-each-ref --format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)%00%(upstream:remotename)"
             "%00%(HEAD)%00 refs/heads/ refs/remotes/"),
            ('*"rev-parse --verify HEAD^{commit}"', "-c core.warnAmbiguousRefs=false rev-parse --verify HEAD^{commit}"),
            ('*"rev-list --parents --stdin"', "rev-list --parents --stdin"),
            (f'*"rev-list --parents --topo-order --max-count={COMPARED_HISTORY} "*',
             f"rev-list --parents --topo-order --max-count={COMPARED_HISTORY} <head>"),
            ('*"diff-tree --stdin -p --binary --always --no-renames"',
             "diff-tree --stdin -p --binary --always --no-renames"),
            ('*"patch-id --stable"', "patch-id --stable"),
        ]
        for pattern, words in cases:
            with self.subTest(words=words):
                box = self.new_box()
                topic(box, "squashed", {"a": "1\n"})
                squash(box, "squashed")
                gone(box, "squashed")
                complaint = "fatal: failed by the test"
                # The stand-in reads all its input first, so that the
                # program always sees its end the same way.
                environment = box.wrapped_git(pattern, f'cat >/dev/null; echo "{complaint}" >&2; exit 3')
                failed = words.replace("<head>", box.git("rev-parse", "HEAD").strip())
                self.assertWhere(box, ["squashed"], [], environment=environment,
                                 error_after=f"{complaint}\nCould not tell where their work is: "
                                             f"git {failed} failed: exit status 3\n")


class CommandsRun(WorkTest):
    def test_a_run_without_refusals_reads_only_the_branches_again(self):
        box = self.new_box()
        topic(box, "merged", {"m": "1\n"})
        merge(box, "merged")
        gone(box, "merged")
        forced = self.copy_of(box)
        environment, log = logging_git(box)
        self.assertWhere(box, [], [], deleted=["merged"], environment=environment)
        commands = logged(log)
        self.assertEqual(block_commands(commands), [])
        deletion = commands.index("branch -d -- merged")
        # After the deletions, the one listing of the local branches that
        # checked them before.
        self.assertEqual(commands[deletion + 1:], [commands[deletion - 1]])
        environment, log = logging_git(forced)
        self.assertWhere(forced, [], [], deleted=["merged"], arguments=("--all", "--force"), environment=environment)
        self.assertEqual(commands, [command.replace("branch -D -- ", "branch -d -- ") for command in logged(log)])

    def test_the_block_asks_git_as_often_for_one_branch_as_for_twenty(self):
        for count in [1, 20]:
            with self.subTest(count=count):
                box = self.new_box()
                names = [f"squashed-{number:02d}" for number in range(count)]
                for name in names:
                    topic(box, name, {name: "1\n"})
                    squash(box, name)
                gone(box, *names)
                environment, log = logging_git(box)
                self.assertWhere(box, names, [in_already(name, "main") for name in names], environment=environment)
                commands = logged(log)
                last_deletion = max(at for at, command in enumerate(commands) if command.startswith("branch -d -- "))
                # The report's own listing, then the block's commands alone.
                self.assertEqual([shape(command) for command in commands[last_deletion + 2:]], BLOCK)


class HistoryBound(WorkTest):
    def extend(self, box: Sandbox, count: int) -> None:
        """`count` more commits on main, in one go, each of main's tree."""
        stream = "".join(f"commit refs/heads/main\ncommitter Tess Ter <tess@example.com> {FIXED_TIME}\n"
                         f"data {len(str(number))}\n{number}\n" + ("from refs/heads/main^0\n" if number == 0 else "")
                         + "\n" for number in range(count))
        box.git("fast-import", "--quiet", stdin=stream)

    def test_a_merge_base_past_the_compared_history_gets_no_line(self):
        # The branch grew from main's first commit; with the commits after
        # it, main's history holds the whole bound, or one more.
        cases = [
            (COMPARED_HISTORY - 1, [not_in("old", "main", 1)]),
            (COMPARED_HISTORY, []),
        ]
        for added, lines in cases:
            with self.subTest(history=added + 1):
                box = self.new_box()
                topic(box, "old", {"o": "1\n"})
                gone(box, "old")
                self.extend(box, added)
                self.assertEqual(box.git("rev-list", "--count", "main").strip(), str(added + 1))
                self.assertWhere(box, ["old"], lines)
