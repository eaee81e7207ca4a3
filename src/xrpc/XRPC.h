// The remote-call engine in one include.
#pragma once

#include "xrpc/XRPC_Async_Stream.h"
#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "xrpc/XRPC_Server.h"
#include "xrpc/XRPC_Stream.h"
#include "xrpc/XRPC_XDR.h"
