"""Prints the folder for a package of this interpreter under an install
prefix (argument 1): the site-packages folder Python looks in for that
prefix, e.g. /usr/local/lib/python3.11/dist-packages for Debian's python3
under /usr/local, ~/.local/lib/python3.11/site-packages (the user site)
under ~/.local."""

import sys
import sysconfig

prefix = sys.argv[1].rstrip("/") or "/"
if prefix == "/usr/local" and "posix_local" in sysconfig.get_scheme_names():
    # Debian's scheme for /usr/local: dist-packages, on the default sys.path.
    print(sysconfig.get_path("platlib", "posix_local", vars={"base": "/usr", "platbase": "/usr"}))
else:
    print(sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix}))
