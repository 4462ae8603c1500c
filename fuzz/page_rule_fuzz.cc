// The job window's label after any sequence of output chunks: never more
// than one page, unless it holds just the newest chunk.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "movora_run.h"
#include "state_label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FuzzedDataProvider input(data, size);
	movora_Run window("true");
	eLabel *state = stateLabel(window);
	eLabel measure(&window);
	measure.hide();
	measure.resize(eSize(state->getSize().width(), state->getSize().height() * 2));
	while (input.remaining_bytes() > 0)
	{
		const std::string chunk = input.ConsumeRandomLengthString(4096);
		window.getData(chunk);
		const eString shown = state->getText();
		if (shown == chunk)
			continue;
		measure.setText(shown);
		if (measure.getExtend().height() > state->getSize().height())
			abort();
	}
	return 0;
}
