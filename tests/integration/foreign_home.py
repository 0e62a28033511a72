#!/usr/bin/env python3
"""Runs a command as a person whose home holds XBoard settings of their own:
  foreign_home.py <home folder> <command> [<argument>...]
The folder is made afresh with a ~/.xboardrc that opens the Engine Output
window at 0,0, over the board (as XBoard saves it for a person who has used
Analysis Mode), and becomes the command's home: HOME and the XDG folders,
and, through nss_wrapper, the home the password file gives (where XBoard
looks for "~"). A test that gives XBoard a home of its own passes here as it
does anywhere; one that lets XBoard read the user's settings does not.

Exit status: the command's; 77 (skipped) when libnss_wrapper is missing.
"""

import os
import shutil
import subprocess
import sys

from harness import nss_wrapper_library, password_files

FOREIGN_SETTINGS = """-engineOutputUp true
-engineOutputX 0
-engineOutputY 0
-engineOutputW 640
-engineOutputH 560
"""


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    home = os.path.abspath(sys.argv[1])
    library = nss_wrapper_library()
    if library is None:
        print("skipped: libnss_wrapper not installed (./scripts/install-deps libnss-wrapper)")
        return 77
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    with open(os.path.join(home, ".xboardrc"), "w") as f:
        f.write(FOREIGN_SETTINGS)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), LD_PRELOAD=library)
    env.update(password_files(os.path.join(home, ".identity"), home))
    return subprocess.call(sys.argv[2:], env=env)


if __name__ == "__main__":
    sys.exit(main())
