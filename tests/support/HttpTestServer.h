#pragma once
// The tests' HTTP server is the game server's HTTP side (apps/gameserver/HttpServer.h).

#include "HttpServer.h"

namespace vask::testsupport {

using HttpTestServer = gameserver::HttpServer;
using HttpFault = gameserver::HttpFault;
using HttpRequestRecord = gameserver::HttpRequestRecord;

}  // namespace vask::testsupport
