#include "key_map.h"

#include "etextinputfield.h"
#include "ewindow.h"
#include "hostapp.h"
#include "plugin_menu.h"

namespace
{
KeyAction remote(const char *name)
{
	KeyAction action;
	action.kind = KeyAction::Remote;
	action.key = HostApp::keyFromName(name);
	return action;
}

KeyAction typed(int byte)
{
	KeyAction action;
	action.kind = KeyAction::Remote;
	action.key = byte;
	return action;
}

KeyAction only(KeyAction::Kind kind)
{
	KeyAction action;
	action.kind = kind;
	return action;
}
}

KeyAction mapTerminalKey(int key, const KeyContext &context)
{
	switch (key)
	{
	case TermUp: return remote("UP");
	case TermDown: return remote("DOWN");
	case TermLeft: return remote("LEFT");
	case TermRight: return remote("RIGHT");
	case TermEnter: return remote("OK");
	case TermEscape: return remote("EXIT");
	case TermBackspace: return remote(context.editing ? "BACKSPACE" : "EXIT");
	case TermF1: return remote("RED");
	case TermF2: return remote("GREEN");
	case TermF3: return remote("YELLOW");
	case TermF4: return remote("BLUE");
	case TermF12: return only(KeyAction::Snapshot);
	case TermResize: return only(KeyAction::Redraw);
	default: break;
	}
	if (key < 0 || key > 0xff)
		return only(KeyAction::None);
	if (context.editing)
		return key >= 0x20 && key != 0x7f ? typed(key) : only(KeyAction::None);
	if (key >= '0' && key <= '9')
		return remote(std::string(1, (char)key).c_str());
	switch (key)
	{
	case 'r': return remote("RED");
	case 'g': return remote("GREEN");
	case 'y': return remote("YELLOW");
	case 'b': return remote("BLUE");
	case 'q': return context.hostMenu ? only(KeyAction::Quit) : only(KeyAction::None);
	case 0x0c: return only(KeyAction::Redraw);  // Ctrl-L
	default: return only(KeyAction::None);
	}
}

const char *keyHelpLine()
{
	return " Arrows move  Enter OK  Esc/Bksp EXIT  F1-F4 or r g y b colours  0-9  q quit (menu)";
}

KeyContext currentKeyContext()
{
	KeyContext context;
	eWindow *w = HostApp::getInstance()->activeWindow();
	if (!w)
		return context;
	auto *field = dynamic_cast<eTextInputField *>(w->getFocus());
	context.editing = field && field->isEditing();
	context.hostMenu = w->getText() == pluginMenuTitle;
	return context;
}
