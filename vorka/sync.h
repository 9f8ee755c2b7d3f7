// The modes of the sync operation (-S) that answer questions about the
// repositories or tidy the package cache; each returns the exit status.
#pragma once

// -Sc / -Scc: removes cached package files (all of them at level 2 or
// more, else those not matching an installed version). Always 0.
int op_clean();
// -Ss: packages whose name or description matches the first target.
int sync_search();
// -Si: the information block of each target.
int sync_info();
// -Sl: every repository package.
int sync_list();
// -Sg: (group, package) pairs, optionally only of the named groups.
int sync_groups();
// -Sp: the download URL of each package the targets would install.
int sync_print();
