// STUB: placeholder until this module is written; replaced by its owner.
#include "editing/comment.h"

void edit_comment(char*) {}
