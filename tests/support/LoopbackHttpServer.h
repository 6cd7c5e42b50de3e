#pragma once

#include <atomic>
#include <functional>
#include <juce_core/juce_core.h>

/**
    A small HTTP/1.0 server on 127.0.0.1 for networked tests: it answers GET
    and POST with a response chosen per request and keeps a log of what it got.
    Runs on its own thread; stops and joins in its destructor.
*/
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, query, body;
        juce::StringPairArray headers;
    };

    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::String contentType = "text/plain";

        // A hostile server: the body in pieces of trickleBytes every trickleDelayMs
        // (the whole length announced first), or repeated without end and without
        // a length. Either stops when the client goes away or the server ends.
        int trickleBytes = 0, trickleDelayMs = 0;
        bool endless = false;

        static Response text (const juce::String& t, int status = 200);
    };

    using Handler = std::function<Response (const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    /** Answers every request to this path (without query) with the response. */
    void setResponse (const juce::String& path, Response response);

    /** Answers every request; overrides the per-path table. */
    void setHandler (Handler handler);

    /** "http://127.0.0.1:port" */
    juce::String baseUrl() const;
    int port() const noexcept { return boundPort; }

    juce::Array<Request> requests() const;
    void clearRequests();

    /** Bytes written to clients so far, heads and bodies: above 0 once an answer has started. */
    juce::int64 bytesSent() const noexcept { return bytesWritten.load(); }

    /** Answers the client went away from before their end (a write failed);
        an answer that the server's own end cuts short is not counted. */
    int answersLeftByClient() const noexcept { return answersLeft.load(); }

private:
    void run() override;
    void serve (juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    int boundPort = 0;

    mutable juce::CriticalSection lock;
    juce::HashMap<juce::String, std::shared_ptr<const Response>> responses;   // shared: JUCE's MemoryBlock copy of an empty block is undefined
    Handler handler;
    juce::Array<Request> log;
    std::atomic<juce::int64> bytesWritten { 0 };
    std::atomic<int> answersLeft { 0 };
};
