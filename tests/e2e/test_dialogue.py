"""Choosing, confirming and deleting gone branches."""

import unittest

from repository import (ASK, CANCELLED, CONFIRM, GONE, NOTHING, UNMERGED_WORK, SandboxTest, final_list, listing,
                        transcript)

ALL_BRANCHES = ["Upper", "current-gone", "live", "local-only", "main", "merged-a", "merged-b", "unmerged"]
MERGED = ["Upper", "merged-a", "merged-b"]


class DialogueTest(SandboxTest):
    def assertRemaining(self, deleted_names):
        self.assertEqual(self.box.branches(), [b for b in ALL_BRANCHES if b not in deleted_names])


class Selection(DialogueTest):
    def test_deletes_the_chosen_branches_once_each_in_order(self):
        cases = [
            ("3\ny\n", ["merged-a"]),
            ("4,3\ny\n", ["merged-a", "merged-b"]),
            ("4,3,4\ny\n", ["merged-a", "merged-b"]),
            (" 1 , 3-4 \ny\n", MERGED),
            ("1-4\ny\n", MERGED),
        ]
        for answers, names in cases:
            with self.subTest(answers=answers):
                self.box = self.fresh_box()
                expected = transcript(chosen=names, git_said=self.box.deleted(names))
                self.assertRun(self.box.run(stdin=answers.encode()), expected)
                self.assertRemaining(names)

    def test_all_selects_every_branch_but_the_checked_out_one(self):
        expected = transcript(chosen=MERGED + ["unmerged"], git_said=self.box.deleted(MERGED), refused=["unmerged"],
                              work=UNMERGED_WORK)
        self.assertRun(self.box.run(stdin=b"ALL\ny\n"), expected, self.box.refusal("unmerged"))
        self.assertRemaining(MERGED)

    def test_nothing_to_delete_when_only_the_checked_out_branch_or_nothing_is_chosen(self):
        for answers in ["2\n", ",\n", " , ,, \n", "2,2\n"]:
            with self.subTest(answers=answers):
                self.assertRun(self.box.run(stdin=answers.encode()), listing() + ASK + NOTHING)
                self.assertRemaining([])

    def test_a_blank_line_cancels(self):
        for answers in ["\n", "  \t\n", "\r\n"]:
            with self.subTest(answers=answers):
                self.assertRun(self.box.run(stdin=answers.encode()), listing() + ASK + CANCELLED)
                self.assertRemaining([])

    def test_an_invalid_selection_deletes_nothing(self):
        cases = [
            ("9\ny\n", "Range outside of 1..5: 9"),
            ("1,x,9\ny\n", "Invalid Number: x"),
            ("3 - x\n", "Invalid Number:  x"),
            ("all,1\n", "Invalid Number: all"),
            ("2-7\n", "Range outside of 1..5: 2-7"),
        ]
        for answers, message in cases:
            with self.subTest(answers=answers):
                self.assertRun(self.box.run(stdin=answers.encode()), listing() + ASK,
                               f"Invalid selection: {message}\n", 2)
                self.assertRemaining([])

    def test_input_that_ends_before_the_selection_fails(self):
        for answers in ["", "3"]:
            with self.subTest(answers=answers):
                self.assertRun(self.box.run(stdin=answers.encode()), listing() + ASK, "Input failed: EOF\n", 1)
                self.assertRemaining([])


class Confirmation(DialogueTest):
    def test_only_y_confirms(self):
        for answer in ["y", "Y", "  y\t", "\ty ", "y\r"]:
            with self.subTest(answer=answer):
                self.box = self.fresh_box()
                expected = transcript(chosen=["merged-a"], git_said=self.box.deleted(["merged-a"]))
                self.assertRun(self.box.run(stdin=f"3\n{answer}\n".encode()), expected)
                self.assertRemaining(["merged-a"])

    def test_every_other_answer_cancels(self):
        for answers in ["3\nyes\n", "3\nn\n", "3\n\n", "3\n", "3\ny", "3\nyy\n", "3\nj\n"]:
            with self.subTest(answers=answers):
                self.assertRun(self.box.run(stdin=answers.encode()),
                               listing() + ASK + final_list(["merged-a"]) + CONFIRM + CANCELLED)
                self.assertRemaining([])


class AllOption(DialogueTest):
    def test_asks_no_selection_but_still_confirms(self):
        expected = transcript(asked=False, chosen=MERGED + ["unmerged"], git_said=self.box.deleted(MERGED),
                              refused=["unmerged"], work=UNMERGED_WORK)
        self.assertRun(self.box.run("--all", stdin=b"y\n"), expected, self.box.refusal("unmerged"))
        self.assertRemaining(MERGED)

    def test_force_deletes_unmerged_work_too(self):
        names = MERGED + ["unmerged"]
        expected = transcript(asked=False, chosen=names, git_said=self.box.deleted(names))
        self.assertRun(self.box.run("--force", "--all", stdin=b"y\n"), expected)
        self.assertRemaining(names)

    def test_can_be_refused(self):
        self.assertRun(self.box.run("--all", stdin=b""),
                       listing() + final_list(MERGED + ["unmerged"]) + CONFIRM + CANCELLED)
        self.assertRemaining([])

    def test_with_only_the_checked_out_branch_gone_there_is_nothing_to_ask(self):
        for name in GONE:
            if name != "current-gone":
                self.box.git("branch", "--unset-upstream", name)
        self.assertRun(self.box.run("--all", stdin=b"y\n"), listing(["current-gone"]) + NOTHING)
        self.assertRemaining([])


class Deletion(DialogueTest):
    def test_an_unmerged_branch_is_refused_and_the_others_still_go(self):
        merged = ["Upper", "merged-a"]
        expected = transcript(chosen=merged + ["unmerged"], git_said=self.box.deleted(merged), refused=["unmerged"],
                              work=UNMERGED_WORK)
        self.assertRun(self.box.run(stdin=b"5,1,3\ny\n"), expected, self.box.refusal("unmerged"))
        self.assertRemaining(merged)

    def test_the_program_and_git_speak_in_the_order_things_happen(self):
        merged = ["Upper", "merged-a"]
        expected = transcript(chosen=merged + ["unmerged"],
                              git_said=self.box.deleted(merged) + self.box.refusal("unmerged"), refused=["unmerged"],
                              work=UNMERGED_WORK)
        self.assertRun(self.box.run(stdin=b"1,3,5\ny\n", merge_error=True), expected)

    def test_a_name_that_begins_with_a_dash_is_deleted_as_a_branch(self):
        self.box.add_gone_branch("-evil")
        expected = transcript(["-evil"] + GONE, chosen=["-evil"], git_said=self.box.deleted(["-evil"]))
        self.assertRun(self.box.run(stdin=b"1\ny\n"), expected)
        self.assertRemaining([])

    def test_both_answers_in_one_read_are_both_used(self):
        # A pipe or file that already holds both lines hands them over in one read.
        expected = transcript(chosen=["merged-b"], git_said=self.box.deleted(["merged-b"]))
        self.assertRun(self.box.run(stdin=b"4\ny\n"), expected)
        self.assertRemaining(["merged-b"])


if __name__ == "__main__":
    unittest.main()
