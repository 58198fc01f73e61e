"""What is deleted is what the user saw: branches that move or vanish while
the confirmation waits are not handed to Git, and the checked-out branch
stays whatever symbolic refs HEAD reaches it through."""

from repository import (CHECKED_OUT, GONE, NOTHING, UNMERGED_WORK, SandboxTest, by_bytes, listing, run_changing,
                        transcript)


class ChangedWhileAsked(SandboxTest):
    def move(self, name: str) -> str:
        """Adds a commit to branch `name`, as another terminal would; gives its short id."""
        tree = self.box.git("rev-parse", f"refs/heads/{name}^{{tree}}").strip()
        commit = self.box.git("commit-tree", "-p", f"refs/heads/{name}", "-m", "added while asked", tree).strip()
        self.box.git("update-ref", f"refs/heads/{name}", commit)
        return self.box.git("for-each-ref", "--format=%(objectname:short)", f"refs/heads/{name}").strip()

    def test_a_branch_that_changed_is_named_and_kept_the_others_deleted(self):
        merged = ["Upper", "merged-a", "merged-b"]
        cases = [
            # (arguments, selection, the branch that changes, whether it moves or vanishes)
            ((), b"3,4\n", "merged-a", "moves"),
            (("--all",), b"", "merged-b", "vanishes"),
            (("--all", "--force"), b"", "unmerged", "moves"),
            (("--force",), b"1,5\n", "unmerged", "vanishes"),
        ]
        for arguments, selection, changing, how in cases:
            with self.subTest(arguments=arguments, changing=changing, how=how):
                self.box = self.fresh_box()
                chosen = [GONE[int(number) - 1] for number in selection.decode().strip().split(",")] \
                    if selection else [name for name in GONE if name != CHECKED_OUT]
                deletable = [name for name in chosen if name != changing and (name in merged or "--force" in arguments)]
                git_said = self.box.deleted(deletable)
                before = self.box.branches()
                refusals = {name: self.box.refusal(name) for name in chosen
                            if name not in deletable and name != changing}

                def change() -> str:
                    """What the program must say about the branch that changed."""
                    if how == "moves":
                        return f"now at {self.move(changing)}"
                    self.box.git("update-ref", "-d", f"refs/heads/{changing}")
                    return "it no longer exists"

                run, said = run_changing(self.box, arguments, selection, change)
                left = [name for name in chosen if name not in deletable]
                # Git's refusals and the program's line, each at the branch's turn.
                expected_error = "".join(f"Not deleted: {name} changed since it was listed ({said}).\n"
                                         if name == changing else refusals[name] for name in left)
                # Where the work is, for the one branch Git can refuse; a
                # branch kept for its change is no refusal of Git's.
                work = UNMERGED_WORK if "unmerged" in refusals else ()
                self.assertRun(run, transcript(asked=bool(selection), chosen=chosen, git_said=git_said, refused=left,
                                               tip=bool(refusals), work=work), expected_error)
                kept = [name for name in before if name not in deletable and (how == "moves" or name != changing)]
                self.assertEqual(self.box.branches(), kept)
                if how == "moves":
                    self.assertEqual(self.box.git("log", "-1", "--format=%s", f"refs/heads/{changing}"),
                                     "added while asked\n")

    def test_a_branch_moved_back_before_the_answer_is_deleted(self):
        # The lease compares commits, not times: a branch reset to the very
        # commit the list saw is the branch the user chose.
        def change():
            listed = self.box.git("rev-parse", "refs/heads/merged-a").strip()
            self.move("merged-a")
            self.box.git("update-ref", "refs/heads/merged-a", listed)

        git_said = self.box.deleted(["merged-a"])
        run, _ = run_changing(self.box, (), b"3\n", change)
        self.assertRun(run, transcript(chosen=["merged-a"], git_said=git_said))
        self.assertNotIn("merged-a", self.box.branches())


    def test_a_branch_whose_upstream_came_back_or_an_alias_retargeted_is_named_and_kept(self):
        # Each chosen alone, then changed while the confirmation waits.
        def push_again():
            self.box.git("push", "--quiet", "origin", "merged-a:refs/heads/merged-a")
            self.box.git("fetch", "--quiet", "origin")

        cases = [
            ("merged-a", push_again, "Not deleted: merged-a's upstream origin/merged-a exists again.\n"),
            ("alias", lambda: self.box.git("symbolic-ref", "refs/heads/alias", "refs/heads/nowhere"),
             "Not deleted: alias changed since it was listed (it now leads nowhere).\n"),
            ("alias", lambda: self.box.git("symbolic-ref", "refs/heads/alias", "refs/remotes/origin/main"),
             "Not deleted: alias changed since it was listed (it now leads to origin/main).\n"),
        ]
        for chosen, change, said in cases:
            with self.subTest(chosen=chosen, said=said):
                self.box = self.fresh_box()
                self.box.add_alias("alias", "merged-b")
                gone = by_bytes([*GONE, "alias"])
                selection = f"{gone.index(chosen) + 1}\n".encode()
                run, _ = run_changing(self.box, (), selection, change)
                # What this Git says of an alias that leads nowhere each time
                # it lists the refs (before 2.39, a warning).
                listing_said = self.box.git_said("for-each-ref", "--format=%(refname)")
                self.assertRun(run, transcript(gone, chosen=[chosen], refused=[chosen], tip=False),
                               listing_said + said + listing_said)
                # Git lists no alias that leads nowhere; it is still there.
                if chosen == "alias":
                    self.assertTrue(self.box.git("symbolic-ref", "refs/heads/alias"))
                else:
                    self.assertIn(chosen, self.box.branches())


class CheckedOutThroughSymbolicRefs(SandboxTest):
    def test_every_branch_on_heads_way_is_marked_and_kept(self):
        # HEAD -> first -> second -> main: main is the branch checked out.
        self.box.add_alias("second", "main")
        self.box.add_alias("first", "second")
        self.box.git("symbolic-ref", "HEAD", "refs/heads/first")
        gone = by_bytes(GONE + ["first", "second"])
        chosen = [name for name in gone if name not in ("first", "second")]
        git_said = self.box.deleted(chosen)
        run = self.box.run("--all", "--force", stdin=b"y\n")
        marked = listing(gone, current="first").replace("second\n", "second  (current branch, skipped)\n")
        self.assertRun(run, transcript(gone, current="first", asked=False, chosen=chosen,
                                       git_said=git_said).replace(listing(gone, current="first"), marked))
        # Git resolves the whole chain when asked; the file holds its first link.
        self.assertEqual((self.box.work / ".git" / "HEAD").read_text(), "ref: refs/heads/first\n")
        self.assertEqual(self.box.git("symbolic-ref", "HEAD"), "refs/heads/main\n")
        self.assertEqual(self.box.branches(), ["first", "live", "local-only", "main", "second"])

    def test_an_alias_heads_way_does_not_pass_is_kept_when_it_ends_at_the_checked_out_branch(self):
        # HEAD -> current-gone directly. Which aliases HEAD passes through
        # Git tells only from 2.40 on, so an alias of the checked-out branch
        # is kept on every Git; an alias of another branch is a branch like
        # any other, and Git deletes only the alias.
        self.box.add_alias("beside", CHECKED_OUT)
        self.box.add_alias("to-merged", "merged-a")
        gone = by_bytes(GONE + ["beside", "to-merged"])
        run = self.box.run("--show")
        self.assertRun(run, listing(gone).replace("beside\n", "beside  (current branch, skipped)\n"))
        run = self.box.run(stdin=f"{gone.index('beside') + 1}\n".encode())
        self.assertEqual(run.output[-len(NOTHING):], NOTHING)
        run = self.box.run(stdin=f"{gone.index('to-merged') + 1}\ny\n".encode())
        self.assertEqual((run.error, run.status), ("", 0))
        self.assertIn("Deleted branch to-merged (was refs/heads/merged-a).\nDone.\n", run.output)
        self.assertIn("merged-a", self.box.branches())
        self.assertNotIn("to-merged", self.box.branches())
