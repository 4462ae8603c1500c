#ifndef HOST_I18N_H
#define HOST_I18N_H

#include <libintl.h>
#include <locale.h>

// Looked up in the host's message catalogue (the current text domain).
#define _(text) dcgettext(0, (text), LC_MESSAGES)

#endif
