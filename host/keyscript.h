#ifndef HOST_KEYSCRIPT_H
#define HOST_KEYSCRIPT_H

#include <functional>
#include <string>
#include <vector>

// A script of remote-control input, one step per line:
//   OK EXIT UP DOWN LEFT RIGHT RED GREEN YELLOW BLUE 0..9 BACKSPACE
//   text "some text"        types the text (as keys below 0x100)
//   wait "TEXT" [SECONDS]   waits until the screen shows TEXT (default 10 s,
//                           or $STBHOST_SCRIPT_WAIT seconds: the tests'
//                           bound, which only a hang reaches)
//   sleep SECONDS           waits that long (the host's loop goes on)
//   screen                  writes the screen (also done after every step)
//   snapshot FILE           writes the screen as a picture (see onSnapshot);
//                           FILE may be quoted; a new file or an existing
//                           regular file, nothing else
//   # comment, blank lines ignored
// The host runs one step per loop round. When the script has ended while a
// window is still open, the host leaves windows with EXIT so that nothing
// hangs, and the script counts as failed.
//
// A script knows the application only through KeyScriptTarget, which the
// application attaches (HostApp::setKeyScript does).

// What a key script drives: a key sink and the screen.
class KeyScriptTarget
{
public:
	// The key sink: the one way the script's keys enter.
	virtual void deliverKey(int key) = 0;
	// The screen as text (what `wait` looks for and onStep reports).
	virtual std::string screenText() const = 0;
	// Whether a window is shown (the script unwinds while one is).
	virtual bool anyWindowShown() const = 0;
	// The last resort of the unwinding: closes and hides the top window.
	virtual void closeTopWindow() = 0;

protected:
	~KeyScriptTarget() = default;
};

class KeyScript
{
public:
	// While a `wait` step is pending, the screen is checked again at least
	// this often (delayMs returns it).
	enum { recheckMs = 100 };

	// Sets what the steps drive. Null (the start): keys go nowhere, the
	// screen is empty and no window is shown.
	void attach(KeyScriptTarget *target) { target_ = target; }

	// Parses the text; false (with the message) on a bad line.
	bool parse(const std::string &text, std::string *error);
	bool load(const std::string &path, std::string *error);
	void add(const std::string &line);   // one more step, parsed like a line
	// The keys that one line naming a key or `text "..."` stands for, as
	// the script would deliver them; false with the reason for anything
	// else (other steps, several lines, a bad name).
	static bool keysOfLine(const std::string &line, std::vector<int> *keys, std::string *error);

	// Runs the next step if it is due; returns true if it did something.
	// onStep for a step comes at the next call (or flushReport), so that it
	// shows what the step brought on the screen, in whichever loop runs
	// then. A wait that times out is recorded as
	// an error and the script goes on. Once the steps are done, each call
	// while a window is shown records "script ended with windows open"
	// (once) and sends EXIT, up to 50 times; then it closes and hides the
	// top window itself.
	bool step();
	// All steps run.
	bool finished() const;
	// Reports the last step now if it is still unreported; the host calls
	// it when the script is detached.
	void flushReport();
	// How soon step() has work: 0 now, recheckMs while a wait is pending,
	// the time left while a sleep is, -1 none.
	int delayMs() const;
	bool failed() const { return !errors_.empty(); }
	// The files the snapshot steps name, as written.
	std::vector<std::string> snapshotFiles() const;
	const std::vector<std::string> &errors() const { return errors_; }

	// Writes the picture of a snapshot step; false with the reason, which
	// the script records as an error and goes on. Unset: every snapshot
	// step is such an error.
	std::function<bool(const std::string &file, std::string *error)> onSnapshot;

	// Called with the screen text after every step.
	std::function<void(const std::string &step, const std::string &screen)> onStep;

private:
	KeyScriptTarget *target_ = 0;
	KeyScriptTarget &target() const;
	struct Step { std::string kind; int key = 0; std::string text; double seconds = 10; std::string line; };
	std::vector<Step> steps_;
	size_t next_ = 0;
	size_t pendingStep_ = 0;       // the step still to report
	bool reportPending_ = false;
	void report(size_t index);
	double waitStarted_ = -1;      // when the pending wait or sleep began
	int unwinding_ = 0;
	std::vector<std::string> errors_;
	bool parseLine(const std::string &line, std::string *error);
};

#endif
