// How fast the job console window takes in a job that writes as fast as it
// can, next to `cat > /dev/null` on the same stream, and how far the
// host's peak memory grows while it does.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include <ebase.h>

#include "movora_run.h"
#include "state_label.h"

namespace
{

const long long kBytes = 200000000;
const std::string kEndLine = "Application finished! Please press EXIT to close Window..\n";
// 80-byte lines, 200 MB in all.
const std::string kJob = "yes " + std::string(79, 'x') + " | head -c " + std::to_string(kBytes);

long statusKb(const char *field)
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
		if (line.compare(0, strlen(field), field) == 0)
			return atol(line.c_str() + strlen(field) + 1);
	return -1;
}

// Starts a fresh peak: VmHWM falls back to the current RSS.
void resetPeak()
{
	int fd = open("/proc/self/clear_refs", O_WRONLY);
	if (fd >= 0)
	{
		ssize_t n = write(fd, "5", 1);
		(void)n;
		close(fd);
	}
}

void JobWindow(benchmark::State &state)
{
	long before = statusKb("VmRSS:");
	resetPeak();
	for (auto _ : state)
	{
		movora_Run window(kJob);
		eLabel *page = stateLabel(window);
		// The end line may lie below the visible page, so the viewer's EXIT
		// comes from a timer that looks at the label's text.
		eTimer viewer;
		viewer.timeout.connect([&] {
			const eString &text = page->getText();
			if (text.size() >= kEndLine.size() && text.compare(text.size() - kEndLine.size(), eString::npos, kEndLine) == 0)
				window.close(0);
		});
		viewer.start(50, false);
		window.show();
		window.exec();
		window.hide();
	}
	state.SetBytesProcessed(state.iterations() * kBytes);
	state.counters["peak_rss_growth_MB"] = (statusKb("VmHWM:") - before) / 1024.0;
}

void CatToDevNull(benchmark::State &state)
{
	const std::string command = kJob + " | cat > /dev/null";
	for (auto _ : state)
		if (system(command.c_str()) != 0)
			state.SkipWithError("the job failed");
	state.SetBytesProcessed(state.iterations() * kBytes);
}

} // namespace

BENCHMARK(JobWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
