# The second reference of peer_http_bench: the same answers as peer_http_reference.c from Python's
# asyncio (asyncio.start_server, one coroutine a connection, keep-alive). The port (the system
# picks it) is printed as a line on standard output.
#
#   python3 peer_http_reference.py <token> <body>
import asyncio
import sys

TOKEN_LINE = b"authorization: bearer " + sys.argv[1].encode().lower()
BODY = sys.argv[2].encode()
OK = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s" % (len(BODY), BODY)
DENIED_BODY = b'{"ok":false,"error":"Unauthorized."}'
DENIED = (b"HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s"
          % (len(DENIED_BODY), DENIED_BODY))


async def serve(reader, writer):
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            ready = head.startswith(b"GET /v1/ready ") and TOKEN_LINE in head.lower()
            writer.write(OK if ready else DENIED)
            await writer.drain()
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0, backlog=1024)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
