"""An FTP server for the tests: pyftpdlib on 127.0.0.1.

usage: ftp_server.py PORT HOME

One user, "tester" with password "secret", whose home is HOME, and the
anonymous login (any password) to the same home.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

authorizer = DummyAuthorizer()
authorizer.add_user("tester", "secret", sys.argv[2], perm="elr")
authorizer.add_anonymous(sys.argv[2])
FTPHandler.authorizer = authorizer
# pyftpdlib holds back a refused login for 3 s by default.
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", int(sys.argv[1])), FTPHandler)
server.serve_forever()
