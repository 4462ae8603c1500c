#include "keynames.h"

#include <cstdio>

#include "ewidget.h"

namespace
{

struct KeyNameEntry
{
	int key;
	const char *name;
};

const KeyNameEntry keyNames[] = {
	{KEY_OK, "OK"},         {KEY_EXIT, "EXIT"},     {KEY_UP, "UP"},       {KEY_DOWN, "DOWN"},
	{KEY_LEFT, "LEFT"},     {KEY_RIGHT, "RIGHT"},   {KEY_RED, "RED"},     {KEY_GREEN, "GREEN"},
	{KEY_YELLOW, "YELLOW"}, {KEY_BLUE, "BLUE"},     {KEY_0, "0"},         {KEY_1, "1"},
	{KEY_2, "2"},           {KEY_3, "3"},           {KEY_4, "4"},         {KEY_5, "5"},
	{KEY_6, "6"},           {KEY_7, "7"},           {KEY_8, "8"},         {KEY_9, "9"},
	{KEY_BACKSPACE, "BACKSPACE"},
};

} // namespace

std::string keyName(int key)
{
	for (const KeyNameEntry &k : keyNames)
		if (k.key == key)
			return k.name;
	if (key >= 0 && key < 0x100)
		return std::string("'") + (char)key + "'";
	char buf[16];
	snprintf(buf, sizeof buf, "0x%x", key);
	return buf;
}

int keyFromName(const std::string &name)
{
	for (const KeyNameEntry &k : keyNames)
		if (name == k.name)
			return k.key;
	return -1;
}
