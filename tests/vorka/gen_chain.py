#!/usr/bin/env python3
import io, sys, tarfile, hashlib
# gen_chain.py OUTDIR N: N small packages g000.. as plain tar files, each
# depending on the next one and every seventh also on the one 50 further;
# quicker than one tar and compressor run per package.
out, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    name = "g%03d" % i
    body = ("%s 1-1\n" % name).encode()
    info = "pkgname = %s\npkgver = 1-1\narch = x86_64\nsize = %d\n" % (name, len(body))
    if i < n - 1: info += "depend = g%03d\n" % (i + 1)
    if i % 7 == 0 and i < n - 50: info += "depend = g%03d>=1\n" % (i + 50)
    mtree = "#mtree\n./usr/share/%s/%s.txt type=file mode=644 sha256digest=%s\n" % (name, name, hashlib.sha256(body).hexdigest())
    with tarfile.open("%s/%s-1-1-x86_64.pkg.tar" % (out, name), "w", format=tarfile.GNU_FORMAT) as t:
        def add(path, data, mode=0o644):
            ti = tarfile.TarInfo(path); ti.size = len(data); ti.mode = mode; ti.mtime = 1700000000
            t.addfile(ti, io.BytesIO(data))
        def adddir(path):
            ti = tarfile.TarInfo(path); ti.type = tarfile.DIRTYPE; ti.mode = 0o755; ti.mtime = 1700000000
            t.addfile(ti)
        add(".PKGINFO", info.encode()); add(".MTREE", mtree.encode())
        adddir("usr/"); adddir("usr/share/"); adddir("usr/share/%s/" % name)
        add("usr/share/%s/%s.txt" % (name, name), body)
