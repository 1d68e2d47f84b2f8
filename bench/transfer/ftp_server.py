# The benchmark's FTP server: pyftpdlib on 127.0.0.1, a free port (printed as "READY <port>"),
# one user with full rights over the folder given.
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
logging.basicConfig(level=logging.WARNING)
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("READY %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
