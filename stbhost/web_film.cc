#include "web_film.h"

#include <chrono>

namespace
{
// One page's film, piece by piece as the encoder publishes it; the page's
// queue is bounded by the stream, so a slow page loses pictures.
class FilmBody : public LiveBody
{
public:
	FilmBody(FilmStream &stream, FilmStream::Ticket ticket) : stream_(stream), ticket_(std::move(ticket)) {}

	bool next(std::string *piece) override
	{
		std::shared_ptr<const std::string> data;
		FilmStream::Next next = stream_.next(ticket_, &data, std::chrono::milliseconds(500));
		if (next == FilmStream::Next::Ended)
			return false;
		if (next == FilmStream::Next::Data)
			*piece = *data;
		return true;
	}

	void left() override { stream_.leave(ticket_); }

private:
	FilmStream &stream_;
	FilmStream::Ticket ticket_;
};

// HEAD's answer: the head a GET would get, with no body to read.
class NoBody : public LiveBody
{
public:
	bool next(std::string *) override { return false; }
};

// Whether a Range header asks for the stream from its first byte on.
bool fromTheStart(std::string range)
{
	std::string bare;
	for (char c : range)
		if (c != ' ' && c != '\t')
			bare += c;
	return bare == "bytes=0-";
}
}

WebAnswer filmAnswer(FilmStream *film, const WebRequest &request)
{
	if (!film)
		return WebAnswer::error(404, "this host cannot stream the film (it was built without FFmpeg)");
	std::string range = request.header("Range");
	if (!range.empty() && !fromTheStart(range))
	{
		WebAnswer refused = WebAnswer::error(416, "the film is a live stream: it has no parts to ask for");
		refused.headers = {{"Content-Range", "bytes */*"}};
		return refused;
	}
	WebAnswer answer;
	answer.type = "video/mp4";
	answer.headers = {{"Cache-Control", "no-store"}, {"Accept-Ranges", "none"}};
	answer.logged = true;
	if (request.method == "HEAD")
	{
		if (!film->isOpen())
			return WebAnswer::error(409, "no film stream: no film plays");
		answer.live = std::make_shared<NoBody>();
		return answer;
	}
	std::string why;
	FilmStream::Ticket ticket = film->join(&why);
	if (!ticket)
		return WebAnswer::error(film->isOpen() ? 503 : 409, "no film stream: " + why);
	answer.live = std::make_shared<FilmBody>(*film, ticket);
	return answer;
}
