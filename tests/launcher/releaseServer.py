# A release service for the updater's tests: HTTPS on 127.0.0.1 only, on a
# free port printed as the first line, ending by itself after its lifetime.
# Files under the root answer their paths; "redirects" (lines "path location")
# answers with 302; "streams" (lines "path size") sends the file at path,
# padded with blanks to size bytes, without announcing a length; a path
# ending in "/hang" never answers, and creates "hanging" in the root first: the
# test's sign that a client waits.
import http.server
import os
import ssl
import sys
import threading
import time

root, cert, key, lifetime = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])


def pairs(name):
    table = {}
    if os.path.exists(os.path.join(root, name)):
        for line in open(os.path.join(root, name)):
            if line.strip():
                path, value = line.split()
                table[path] = value
    return table


redirects = pairs("redirects")
streams = pairs("streams")


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def do_GET(self):
        if self.path in redirects:
            self.send_response(302)
            self.send_header("Location", redirects[self.path])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path in streams:
            with open(os.path.join(root, self.path.lstrip("/")), "rb") as f:
                body = f.read()
            body += b" " * (int(streams[self.path]) - len(body))
            self.send_response(200)
            self.end_headers()
            try:
                for at in range(0, len(body), 65536):
                    self.wfile.write(body[at:at + 65536])
            except (BrokenPipeError, ConnectionResetError):
                pass   # the client stopped reading
            return
        if self.path.endswith("/hang"):
            open(os.path.join(root, "hanging"), "a").close()
            time.sleep(lifetime)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
threading.Timer(lifetime, lambda: os._exit(0)).start()
server.serve_forever()
