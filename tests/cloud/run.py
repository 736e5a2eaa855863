#!/usr/bin/env python3
# Runs every test of the local cloud server and ends with the line "N passed, N failed", counting
# each test once however many of its sub-cases failed.
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    sys.path.insert(0, HERE)
    suite = unittest.defaultTestLoader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)

    def case_id(test):
        return getattr(test, "test_case", test).id()

    broken = {case_id(t) for t, _ in result.failures + result.errors}
    broken |= {case_id(t) for t in result.unexpectedSuccesses}
    passed = result.testsRun - len(result.skipped) - len(broken)
    print(f"{passed} passed, {len(broken)} failed", flush=True)
    return 0 if not broken and result.testsRun else 1


if __name__ == "__main__":
    sys.exit(main())
