#include "disc_navigator.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>

#include "disc_files.h"
#include "menu_language.h"
#include "navigation_check.h"

namespace
{
const int blockSize = 2048;

long long nowMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A program chain's colour, 0x00YYCrCb, as 0xRRGGBB.
uint32_t rgbOf(uint32_t ycrcb)
{
	double y = 1.164 * (((ycrcb >> 16) & 0xff) - 16.0);
	double cr = ((ycrcb >> 8) & 0xff) - 128.0, cb = (ycrcb & 0xff) - 128.0;
	auto clamp = [](double v) { return (uint32_t)std::min(255.0, std::max(0.0, v + 0.5)); };
	return clamp(y + 1.596 * cr) << 16 | clamp(y - 0.813 * cr - 0.391 * cb) << 8 | clamp(y + 2.018 * cb);
}

// The libraries' messages go to the player's log as they would, but for
// libdvdread's word that it cannot decrypt: nothing here decrypts, and a
// film would otherwise say so at every title set it opens.
void logMessage(void *counter, dvdnav_logger_level_t level, const char *format, va_list args)
{
	if (level == DVDNAV_LOGGER_LEVEL_ERROR && counter)
		++*static_cast<int *>(counter);
	char text[512];
	vsnprintf(text, sizeof text, format, args);
	if (strstr(text, "Encrypted DVD support unavailable") || level == DVDNAV_LOGGER_LEVEL_DEBUG)
		return;
	fprintf(stderr, "libdvdnav: %s\n", text);
}
const dvdnav_logger_cb logger = {logMessage};

// libdvdread's own log, where the player opens the disc with it alone.
void readLogMessage(void *, dvd_logger_level_t level, const char *format, va_list args)
{
	char text[512];
	vsnprintf(text, sizeof text, format, args);
	if (strstr(text, "Encrypted DVD support unavailable") || level == DVD_LOGGER_LEVEL_DEBUG)
		return;
	fprintf(stderr, "libdvdread: %s\n", text);
}
const dvd_logger_cb readLogger = {readLogMessage};

// A damaged stretch is skipped this many sectors (128 KB) at a time at
// first, and given up after this many skips in a row.
const int skipSectors = 64;
const int maxSkips = 200;

// The button's command came with the film's blocks, after the check of the
// IFO files: the same rule holds for it. libdvdnav would abort the player
// on a jump the format forbids where the button stands, so the disc is
// given up with the reason instead. The reason, or "" when it may run.
std::string refusedButton(dvdnav_t *nav, const pci_t &pci, int button)
{
	NavigationDomain domain = dvdnav_is_domain_fp(nav)     ? NavigationDomain::FirstPlay
	                          : dvdnav_is_domain_vmgm(nav) ? NavigationDomain::ManagerMenu
	                          : dvdnav_is_domain_vtsm(nav) ? NavigationDomain::TitleSetMenu
	                                                       : NavigationDomain::Title;
	const char *fault = buttonFault(pci, button, domain);
	if (!fault)
		return "";
	return "its navigation data is damaged (button " + std::to_string(button) + " holds " + fault + ")";
}
}

// Marks the time the library was entered, for callStarted().
struct DiscNavigator::Call
{
	DiscNavigator &n;
	explicit Call(DiscNavigator &n) : n(n) { n.callStartedMs_ = nowMs(); }
	~Call() { n.callStartedMs_ = 0; }
};

DiscNavigator::~DiscNavigator()
{
	if (nav_)
		dvdnav_close(nav_);
}

bool DiscNavigator::fail(const std::string &why)
{
	breakKind_ = Failed;
	error_ = why;
	return false;
}

bool DiscNavigator::check(const std::string &path, std::string *error)
{
	Call call(*this);
	return checkDiscFiles(path, error) && checkNavigationData(path, error);
}

bool DiscNavigator::open(const std::string &path, std::string *error, const std::string &language)
{
	Call call(*this);
	if (dvdnav_open2(&nav_, &libraryErrors_, &logger, path.c_str()) != DVDNAV_STATUS_OK || !nav_)
	{
		nav_ = 0;
		*error = "No DVD can be read from " + path;
		return false;
	}
	dvdnav_set_readahead_flag(nav_, 1);
	dvdnav_set_PGC_positioning_flag(nav_, 1);
	// The viewer's language where the disc offers a choice.
	std::string code = language.size() >= 2 ? language.substr(0, 2) : "en";
	language_ = code;
	// Menus in English where the disc has none in the viewer's language.
	std::string menus = menuLanguageFor(path, code);
	dvdnav_menu_language_select(nav_, &menus[0]);
	dvdnav_audio_language_select(nav_, &code[0]);
	dvdnav_spu_language_select(nav_, &code[0]);
	// The disc's identity, for its resume point.
	if (dvd_reader_t *dvd = DVDOpen2(0, &readLogger, path.c_str()))
	{
		unsigned char id[16];
		if (DVDDiscID(dvd, id) == 0)
		{
			char hex[33];
			for (int i = 0; i < 16; ++i)
				snprintf(hex + 2 * i, 3, "%02x", id[i]);
			discId_ = hex;
		}
		DVDClose(dvd);
	}
	if (dvdnav_get_number_of_titles(nav_, &titles_) != DVDNAV_STATUS_OK || titles_ <= 0)
	{
		*error = "The disc in " + path + " has no readable title table (VIDEO_TS.IFO)";
		return false;
	}
	return true;
}

int DiscNavigator::read(uint8_t *buf, int size)
{
	if (!nav_ || size < blockSize)
		return -1;
	if (breakKind_ != None)
		return breakKind_ == Failed ? -1 : 0;
	Call call(*this);
	for (;;)
	{
		int event = 0, len = 0;
		if (dvdnav_get_next_block(nav_, buf, &event, &len) != DVDNAV_STATUS_OK)
		{
			// A scratch, junk sectors or a cut-off file: go past it, as a
			// DVD player does, and tell the viewer only when nothing
			// further on can be read either.
			std::string why = dvdnav_err_to_string(nav_);
			switch (skipDamage())
			{
			case Skipped:
				breakKind_ = Jump;
				return 0;
			case NothingFurther:
				breakKind_ = End;
				return 0;
			default:
				fail("the disc cannot be read: " + why);
				return -1;
			}
		}
		if (event == DVDNAV_BLOCK_OK || event == DVDNAV_NAV_PACKET)
		{
			stepsWithoutBlock_ = 0;
			if (!settled_)
				++streamVersion_;  // a new place: its streams may differ
			settled_ = true;
			errorsAtBlock_ = libraryErrors_;
			if (event == DVDNAV_NAV_PACKET && skips_ > 0)
			{
				uint32_t pos = 0, len = 0;
				if (dvdnav_get_position(nav_, &pos, &len) == DVDNAV_STATUS_OK && (int64_t)pos > skipTarget_)
					skips_ = 0;  // past the damage
			}
			return blockSize;
		}
		if (++stepsWithoutBlock_ > maxStepsWithoutBlock)
		{
			fail("its navigation program loops without showing a picture");
			return -1;
		}
		switch (event)
		{
		case DVDNAV_STILL_FRAME:
			stillSeconds_ = reinterpret_cast<dvdnav_still_event_t *>(buf)->length;
			breakKind_ = Still;
			return 0;
		case DVDNAV_WAIT:
			breakKind_ = Wait;
			return 0;
		case DVDNAV_STOP:
			// A jump the library could not finish (the title set it goes
			// to is missing or unreadable) ends its program too; the
			// viewer is told, rather than left at a silent end.
			if (!settled_ && libraryErrors_ != errorsAtBlock_)
			{
				fail("the part of the disc it goes to cannot be read");
				return -1;
			}
			breakKind_ = End;
			return 0;
		case DVDNAV_SPU_STREAM_CHANGE:
		case DVDNAV_AUDIO_STREAM_CHANGE:
			++streamVersion_;
			break;
		case DVDNAV_VTS_CHANGE:
		case DVDNAV_HOP_CHANNEL:
			// Another title set or a jump: the stream starts afresh.
			breakKind_ = Jump;
			return 0;
		case DVDNAV_SPU_CLUT_CHANGE:
			for (int i = 0; i < 16; ++i)
				palette_[i] = rgbOf(reinterpret_cast<const uint32_t *>(buf)[i]);
			++paletteVersion_;
			break;
		default:
			break;  // cell changes, stream changes, highlights: asked for when needed
		}
	}
}

DiscNavigator::Skip DiscNavigator::skipDamage()
{
	uint32_t pos = 0, len = 0;
	if (++skips_ > maxSkips || dvdnav_get_position(nav_, &pos, &len) != DVDNAV_STATUS_OK)
		return Unreadable;
	if (skips_ == 1)
		fprintf(stderr, "vobplay: an unreadable stretch at sector %u of %u is skipped\n", pos, len);
	// The step doubles every four skips in a row, so that a long
	// unreadable stretch (the last gigabyte of a film cut off) is crossed
	// in a few dozen reads, not thousands.
	skipTarget_ = std::max<int64_t>(skipTarget_, pos) + ((int64_t)skipSectors << std::min(skips_ / 4, 16));
	settled_ = false;
	if (skipTarget_ < (int64_t)len && dvdnav_sector_search(nav_, skipTarget_, SEEK_SET) == DVDNAV_STATUS_OK)
		return Skipped;
	// Nothing more of this program chain can be read: on to its next
	// chapter; after the last one, to the disc's menu as at a film's end;
	// a disc without one has nothing further to play.
	skipTarget_ = -1;
	if (dvdnav_next_pg_search(nav_) == DVDNAV_STATUS_OK || dvdnav_menu_call(nav_, DVD_MENU_Root) == DVDNAV_STATUS_OK ||
	    dvdnav_menu_call(nav_, DVD_MENU_Title) == DVDNAV_STATUS_OK)
		return Skipped;
	fprintf(stderr, "vobplay: the rest of the title cannot be read and the disc has no menu: the end\n");
	return NothingFurther;
}

void DiscNavigator::skipStill()
{
	Call call(*this);
	dvdnav_still_skip(nav_);
	breakKind_ = None;
}

void DiscNavigator::skipWait()
{
	Call call(*this);
	dvdnav_wait_skip(nav_);
	breakKind_ = None;
}

bool DiscNavigator::hasButtons()
{
	if (!nav_)
		return false;
	pci_t *pci = dvdnav_get_current_nav_pci(nav_);
	return pci && pci->hli.hl_gi.hli_ss != 0 && pci->hli.hl_gi.btn_ns > 0;
}

bool DiscNavigator::moveSelection(RemoteKey direction)
{
	if (!hasButtons())
		return false;
	Call call(*this);
	pci_t *pci = dvdnav_get_current_nav_pci(nav_);
	// Moving onto an auto-action button activates it inside the library:
	// its command is looked at first, as OK's is.
	int32_t from = 0;
	if (dvdnav_get_current_highlight(nav_, &from) == DVDNAV_STATUS_OK && from >= 1 && from <= pci->hli.hl_gi.btn_ns &&
	    from <= 36)
	{
		const btni_t &b = pci->hli.btnit[from - 1];
		const int to = direction == remoteUp ? b.up : direction == remoteDown ? b.down : direction == remoteLeft ? b.left
		               : direction == remoteRight ? b.right : 0;
		if (to >= 1 && to <= pci->hli.hl_gi.btn_ns && to <= 36 && pci->hli.btnit[to - 1].auto_action_mode)
		{
			const std::string why = refusedButton(nav_, *pci, to);
			if (!why.empty())
				return !fail(why);
		}
	}
	if (direction == remoteUp)
		dvdnav_upper_button_select(nav_, pci);
	else if (direction == remoteDown)
		dvdnav_lower_button_select(nav_, pci);
	else if (direction == remoteLeft)
		dvdnav_left_button_select(nav_, pci);
	else if (direction == remoteRight)
		dvdnav_right_button_select(nav_, pci);
	else
		return false;
	// A button authored to act when selected (auto-action) has already
	// been activated by the library: the disc is on its way elsewhere.
	int32_t button = 0;
	if (dvdnav_get_current_highlight(nav_, &button) != DVDNAV_STATUS_OK || button <= 0 ||
	    button > pci->hli.hl_gi.btn_ns || !pci->hli.btnit[button - 1].auto_action_mode)
		return false;
	settled_ = false;
	breakKind_ = None;
	return true;
}

void DiscNavigator::activate()
{
	if (!hasButtons())
		return;
	Call call(*this);
	pci_t *pci = dvdnav_get_current_nav_pci(nav_);
	int32_t button = 0;
	if (dvdnav_get_current_highlight(nav_, &button) == DVDNAV_STATUS_OK)
	{
		const std::string why = refusedButton(nav_, *pci, button);
		if (!why.empty())
		{
			fail(why);
			return;
		}
	}
	settled_ = false;
	dvdnav_button_activate(nav_, pci);
	breakKind_ = None;
}


bool DiscNavigator::highlight(int *x0, int *y0, int *x1, int *y1, uint32_t colours[4], bool activated)
{
	if (!hasButtons())
		return false;
	int32_t button = 0;
	pci_t *pci = dvdnav_get_current_nav_pci(nav_);
	if (dvdnav_get_current_highlight(nav_, &button) != DVDNAV_STATUS_OK || button <= 0 ||
	    button > pci->hli.hl_gi.btn_ns)
		return false;
	dvdnav_highlight_area_t area;
	if (dvdnav_get_highlight_area(pci, button, activated ? 1 : 0, &area) != DVDNAV_STATUS_OK)
		return false;
	*x0 = area.sx;
	*y0 = area.sy;
	*x1 = area.ex;
	*y1 = area.ey;
	// Pixel code k takes colour nibble 4+k and contrast nibble k; contrast
	// 15 is opaque.
	for (int k = 0; k < 4; ++k)
	{
		uint32_t alpha = ((area.palette >> (4 * k)) & 0xf) * 17;
		colours[k] = alpha << 24 | palette_[(area.palette >> (16 + 4 * k)) & 0xf];
	}
	return true;
}

bool DiscNavigator::inMenu()
{
	// A disc without a first-play program shows its title menu while the
	// library still calls the place "first play".
	return nav_ && (dvdnav_is_domain_vmgm(nav_) || dvdnav_is_domain_vtsm(nav_) || dvdnav_is_domain_fp(nav_));
}

int DiscNavigator::title()
{
	int32_t t = 0, p = 0;
	if (!nav_ || dvdnav_current_title_info(nav_, &t, &p) != DVDNAV_STATUS_OK)
		return 0;
	return t;
}

int DiscNavigator::chapter()
{
	int32_t t = 0, p = 0;
	if (!nav_ || dvdnav_current_title_info(nav_, &t, &p) != DVDNAV_STATUS_OK || t <= 0)
		return 0;
	return p;
}

int DiscNavigator::titleCount()
{
	return titles_;
}

int DiscNavigator::chapterCount()
{
	int32_t parts = 0, t = title();
	if (t <= 0 || dvdnav_get_number_of_parts(nav_, t, &parts) != DVDNAV_STATUS_OK)
		return 0;
	return parts;
}

double DiscNavigator::seconds()
{
	return nav_ ? dvdnav_get_current_time(nav_) / 90000.0 : 0;
}

double DiscNavigator::titleSeconds()
{
	int t = title();
	if (t <= 0)
		return 0;
	uint64_t *times = 0, duration = 0;
	uint32_t n = dvdnav_describe_title_chapters(nav_, t, &times, &duration);
	free(times);
	return n ? duration / 90000.0 : 0;
}

namespace
{
std::string languageOf(uint16_t code)
{
	if (code == 0xffff || code == 0 || !((code >> 8) >= 'a' && (code >> 8) <= 'z'))
		return std::string();
	return std::string(1, (char)(code >> 8)) + (char)(code & 0xff);
}
}

// libdvdnav's dvdnav_get_audio_logical_stream and _spu_logical_stream
// take a *logical* stream (the viewer's numbering, in the disc's order)
// and answer its number in the stream (-1: none), whatever their names say.
std::vector<int> DiscNavigator::audioStreams()
{
	std::vector<int> numbers;
	for (int logical = 0; streamsKnown() && logical < 8; ++logical)
	{
		int n = dvdnav_get_audio_logical_stream(nav_, (uint8_t)logical);
		if (n >= 0 && std::find(numbers.begin(), numbers.end(), n) == numbers.end())
			numbers.push_back(n);
	}
	return numbers;
}

int DiscNavigator::defaultAudioStream()
{
	return streamsKnown() ? dvdnav_get_active_audio_stream(nav_) : -1;
}

std::string DiscNavigator::audioLanguage(int number)
{
	for (int logical = 0; streamsKnown() && number >= 0 && logical < 8; ++logical)
		if (dvdnav_get_audio_logical_stream(nav_, (uint8_t)logical) == number)
			return languageOf(dvdnav_audio_stream_to_lang(nav_, (uint8_t)logical));
	return std::string();
}

std::string DiscNavigator::audioFormat(int number)
{
	for (int logical = 0; streamsKnown() && number >= 0 && logical < 8; ++logical)
		if (dvdnav_get_audio_logical_stream(nav_, (uint8_t)logical) == number)
			switch (dvdnav_audio_stream_format(nav_, (uint8_t)logical))
			{
			case DVD_AUDIO_FORMAT_AC3: return "AC-3";
			case DVD_AUDIO_FORMAT_MPEG:
			case DVD_AUDIO_FORMAT_MPEG2_EXT: return "MPEG";
			case DVD_AUDIO_FORMAT_LPCM: return "LPCM";
			case DVD_AUDIO_FORMAT_DTS: return "DTS";
			default: return std::string();
			}
	return std::string();
}

int DiscNavigator::viewersAudioStream()
{
	std::vector<int> streams = audioStreams();
	int active = defaultAudioStream();
	if (streams.empty() || active != streams.front())
		return active;
	for (const std::string &wanted : {language_, std::string("en")})
		for (int n : streams)
			if (audioLanguage(n) == wanted)
				return n;
	return active;
}

int DiscNavigator::viewersSubtitleStream()
{
	if (!discShowsSubtitles())
		return -1;
	std::vector<int> streams = subtitleStreams();
	int active = activeSubpictureStream();
	if (streams.empty() || active != streams.front())
		return active;
	for (const std::string &wanted : {language_, std::string("en")})
		for (int n : streams)
			if (subtitleLanguage(n) == wanted)
				return n;
	return active;
}

std::vector<int> DiscNavigator::subtitleStreams()
{
	std::vector<int> numbers;
	for (int logical = 0; streamsKnown() && !inMenu() && logical < 32; ++logical)
	{
		int n = dvdnav_get_spu_logical_stream(nav_, (uint8_t)logical);
		if (n >= 0 && std::find(numbers.begin(), numbers.end(), n & 0x1f) == numbers.end())
			numbers.push_back(n & 0x1f);
	}
	return numbers;
}

int DiscNavigator::activeSubpictureStream()
{
	// Bit 7 only says the disc hides all but forced subtitles.
	int8_t stream = streamsKnown() ? dvdnav_get_active_spu_stream(nav_) : -1;
	return stream == -1 ? -1 : (uint8_t)stream & 0x1f;
}

bool DiscNavigator::discShowsSubtitles()
{
	// In a title, bit 7 says that only forced subtitles show; without it
	// the disc has turned its subtitles on (SPRM 2 bit 6).
	if (!streamsKnown() || !dvdnav_is_domain_vts(nav_))
		return false;
	int8_t stream = dvdnav_get_active_spu_stream(nav_);
	return stream != -1 && !((uint8_t)stream & 0x80);
}

std::string DiscNavigator::subtitleLanguage(int number)
{
	for (int logical = 0; streamsKnown() && number >= 0 && logical < 32; ++logical)
	{
		int n = dvdnav_get_spu_logical_stream(nav_, (uint8_t)logical);
		if (n >= 0 && (n & 0x1f) == number)
			return languageOf(dvdnav_spu_stream_to_lang(nav_, (uint8_t)logical));
	}
	return std::string();
}

void DiscNavigator::angles(int *current, int *count)
{
	int32_t c = 1, n = 1;
	if (!streamsKnown() || inMenu() || dvdnav_get_angle_info(nav_, &c, &n) != DVDNAV_STATUS_OK || n < 1 || c < 1 || c > n)
		c = n = 1;
	*current = c;
	*count = n;
}

bool DiscNavigator::nextAngle()
{
	int current, count;
	angles(&current, &count);
	if (count <= 1)
		return false;
	Call call(*this);
	return dvdnav_angle_change(nav_, current % count + 1) == DVDNAV_STATUS_OK;
}

bool DiscNavigator::nextChapter()
{
	Call call(*this);
	settled_ = false;
	return !inMenu() && dvdnav_next_pg_search(nav_) == DVDNAV_STATUS_OK;
}

bool DiscNavigator::previousChapter()
{
	Call call(*this);
	settled_ = false;
	return !inMenu() && dvdnav_prev_pg_search(nav_) == DVDNAV_STATUS_OK;
}

bool DiscNavigator::playTitle(int number)
{
	if (number < 1 || number > titles_)
		return false;
	Call call(*this);
	settled_ = false;
	return dvdnav_title_play(nav_, number) == DVDNAV_STATUS_OK;
}

bool DiscNavigator::playFrom(int title, int chapter, double seconds)
{
	if (title < 1 || title > titles_)
		return false;
	Call call(*this);
	settled_ = false;
	if (dvdnav_part_play(nav_, title, chapter) != DVDNAV_STATUS_OK)
		return false;
	dvdnav_time_search(nav_, (uint64_t)(std::max(0.0, seconds) * 90000));
	return true;
}

bool DiscNavigator::playChapter(int number)
{
	int t = title();
	if (inMenu() || t <= 0 || number < 1 || number > chapterCount())
		return false;
	Call call(*this);
	settled_ = false;
	return dvdnav_part_play(nav_, t, number) == DVDNAV_STATUS_OK;
}

bool DiscNavigator::seekBy(double delta)
{
	if (inMenu() || title() <= 0)
		return false;
	double length = titleSeconds(), target = seconds() + delta;
	// A step past the end lands in the last seconds, not past the title.
	target = std::max(0.0, std::min(target, length - 2));
	Call call(*this);
	settled_ = false;
	return dvdnav_time_search(nav_, (uint64_t)(target * 90000)) == DVDNAV_STATUS_OK;
}

bool DiscNavigator::callMenu()
{
	Call call(*this);
	settled_ = false;
	return dvdnav_menu_call(nav_, DVD_MENU_Root) == DVDNAV_STATUS_OK ||
		dvdnav_menu_call(nav_, DVD_MENU_Title) == DVDNAV_STATUS_OK;
}
