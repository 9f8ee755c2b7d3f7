// The seven operations of vorka; each returns the exit status.
#pragma once

int op_sync();
int op_remove();
int op_upgrade_files();
int op_query();
int op_deps();
int op_dbmod();
int op_files();
