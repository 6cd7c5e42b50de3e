#include "tests/support/LoopbackHttpServer.h"

#include <csignal>

LoopbackHttpServer::Response LoopbackHttpServer::Response::text (const juce::String& t, int status)
{
    Response r;
    r.status = status;
    // The body holds the text's UTF-8 bytes without a terminating null.
    r.body.append (t.toRawUTF8(), t.getNumBytesAsUTF8());
    return r;
}

LoopbackHttpServer::LoopbackHttpServer() : juce::Thread ("loopback http")
{
    // A client that goes away mid-answer must end the write, not the test process.
    ::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system pick a free port, which getBoundPort then reads back.
    listener.createListener (0, "127.0.0.1");
    boundPort = listener.getBoundPort();
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag is set before the listener closes, so the waitForNextConnection this wakes is
    // followed by run() ending rather than serving.
    signalThreadShouldExit();
    listener.close();
    stopThread (-1);   // never by force: that may abort the test process
}

void LoopbackHttpServer::setResponse (const juce::String& path, Response response)
{
    const juce::ScopedLock sl (lock);
    // A later call for the same path replaces the entry; serve() keeps its own pointer, so an
    // answer already being written is unaffected.
    responses.set (path, std::make_shared<const Response> (std::move (response)));
}

void LoopbackHttpServer::setHandler (Handler h)
{
    const juce::ScopedLock sl (lock);
    // Once set, the handler answers every request and the path table is no longer consulted.
    handler = std::move (h);
}

juce::String LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (boundPort);
}

juce::Array<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const juce::ScopedLock sl (lock);
    // Returns a copy, so the caller can read it while the server keeps logging.
    return log;
}

void LoopbackHttpServer::clearRequests()
{
    const juce::ScopedLock sl (lock);
    log.clear();
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        // Returns null once the destructor has closed the listener.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr || threadShouldExit())
            break;
        serve (*client);
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& client)
{
    juce::MemoryBlock raw;
    char buffer[4096];
    int headerEnd = -1;

    // Read until the blank line, then the body by Content-Length.
    while (headerEnd < 0)
    {
        // Gives up when no data arrives within 5 seconds or the socket fails; such a connection is
        // neither logged nor answered.
        if (client.waitUntilReady (true, 5000) != 1)
            return;
        const int n = client.read (buffer, sizeof (buffer), false);
        if (n <= 0)
            return;
        raw.append (buffer, (size_t) n);
        // The whole buffer is searched again after each read, so a marker split across two reads
        // is still found.
        headerEnd = raw.toString().indexOf ("\r\n\r\n");
    }

    const auto all = raw.toString();
    juce::StringArray lines;
    // Each of '\r' and '\n' separates, leaving empty tokens between them that the next line drops.
    lines.addTokens (all.substring (0, headerEnd), "\r\n", {});
    lines.removeEmptyStrings();

    Request request;
    // For "GET /a?x=1 HTTP/1.0" this gives method GET, path "/a" and query "x=1"; without '?', the
    // query is empty.
    auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});
    request.method = requestLine[0];
    request.path = requestLine[1].upToFirstOccurrenceOf ("?", false, false);
    request.query = requestLine[1].fromFirstOccurrenceOf ("?", false, false);

    // Header names become lowercase keys with trimmed values; a repeated header keeps its last
    // value.
    for (int i = 1; i < lines.size(); ++i)
        request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase(),
                             lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    // A missing header reads as 0, so no more body is awaited.
    const int contentLength = request.headers["content-length"].getIntValue();
    // Skips the four bytes of the blank line; whatever was read beyond it starts the body.
    const auto bodyStart = (size_t) headerEnd + 4;
    juce::MemoryBlock body (raw.begin() + bodyStart, raw.getSize() - bodyStart);

    // Reads until the announced length or 5 quiet seconds; a shorter body is kept as it is.
    while ((int) body.getSize() < contentLength && client.waitUntilReady (true, 5000) == 1)
    {
        const int n = client.read (buffer, sizeof (buffer), false);
        if (n <= 0)
            break;
        body.append (buffer, (size_t) n);
    }
    request.body = body.toString();

    std::shared_ptr<const Response> response;
    {
        const juce::ScopedLock sl (lock);
        // Every request is logged, including those answered with 404.
        log.add (request);
        if (handler)
            response = std::make_shared<const Response> (handler (request));
        else if (responses.contains (request.path))
            response = responses[request.path];
    }
    if (response == nullptr)
        response = std::make_shared<const Response> (Response::text ("not found", 404));

    juce::String head;
    // Statuses below 400 get the reason " OK", others " Error"; 404 gives "HTTP/1.0 404 Error".
    head << "HTTP/1.0 " << response->status << (response->status < 400 ? " OK" : " Error") << "\r\n"
         << "Content-Type: " << response->contentType << "\r\n";
    // An endless answer has no length, so the client reads until the connection ends.
    if (! response->endless)
        head << "Content-Length: " << (int) response->body.getSize() << "\r\n";
    head << "Connection: close\r\n\r\n";

    // A socket may take part of a large answer at a time; false once the client is gone.
    auto writeAll = [this, &client] (const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            // A result of 0 means the 5-second wait ran out, which is not counted as a departed
            // client.
            const int ready = client.waitUntilReady (false, 5000);
            const int n = ready == 1 ? client.write (bytes, (int) size) : 0;
            if (n <= 0)
            {
                if (ready != 0)   // an error of the socket, not a client that is slow to take
                    ++answersLeft;
                return false;
            }
            bytesWritten += n;
            bytes += n;
            size -= (size_t) n;
        }
        return true;
    };

    const auto* answer = static_cast<const char*> (response->body.getData());
    const auto size = response->body.getSize();

    if (writeAll (head.toRawUTF8(), head.getNumBytesAsUTF8()))
    {
        if (response->endless)
        {
            // The size check keeps an empty endless body from looping without writing.
            while (size > 0 && ! threadShouldExit() && writeAll (answer, size)) {}
        }
        else if (response->trickleBytes > 0)
        {
            // A 10-byte body with trickleBytes 4 goes out as 4, 4 and 2 bytes, with a sleep after
            // each piece.
            for (size_t sent = 0; sent < size && ! threadShouldExit(); sent += (size_t) response->trickleBytes)
            {
                if (! writeAll (answer + sent, juce::jmin ((size_t) response->trickleBytes, size - sent)))
                    break;
                juce::Thread::sleep (response->trickleDelayMs);
            }
        }
        else
        {
            writeAll (answer, size);
        }
    }
    client.close();
}
