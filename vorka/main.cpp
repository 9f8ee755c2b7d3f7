#include "vorka/ops.h"

int main() { return op_query(); }
