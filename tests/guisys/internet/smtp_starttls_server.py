# An SMTP server on 127.0.0.1 that offers STARTTLS, with the certificate and
# key named on the command line; it prints its port once it listens, serves
# one session after another until it is stopped, and writes each command it
# is given to the file named third, marked "tls" once the session is secured
# and "plain" before ("failed" when a session breaks off).
import socket
import ssl
import sys

certificate, key, record_file = sys.argv[1:4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
print(listener.getsockname()[1], flush=True)
record = open(record_file, "a")


def serve(connection):
    reader = connection.makefile("rb")
    secure = False

    def send(text):
        connection.sendall(text.encode() + b"\r\n")

    send("220 kova test server")
    while True:
        line = reader.readline()
        if not line:
            return
        command = line.decode(errors="replace").rstrip("\r\n")
        record.write(("tls " if secure else "plain ") + command + "\n")
        record.flush()
        verb = command.split(" ")[0].upper()
        if verb in ("EHLO", "HELO"):
            send("250-localhost")
            send("250 AUTH PLAIN" if secure else "250 STARTTLS")
        elif verb == "STARTTLS" and not secure:
            send("220 ready to start TLS")
            connection = context.wrap_socket(connection, server_side=True)
            reader = connection.makefile("rb")
            secure = True
        elif verb == "AUTH" and secure:
            if len(command.split(" ")) == 2:  # the credentials follow
                send("334 ")
                reader.readline()
            send("235 accepted")
        elif verb in ("MAIL", "RCPT", "NOOP", "RSET"):
            send("250 ok")
        elif verb == "DATA":
            send("354 go on")
            while True:
                text = reader.readline()
                if not text or text in (b".\r\n", b".\n"):
                    break
            send("250 queued")
        elif verb == "QUIT":
            send("221 bye")
            return
        else:
            send("502 not here")


while True:
    connection, _ = listener.accept()
    try:
        serve(connection)
    except (ssl.SSLError, OSError):
        record.write("failed\n")
        record.flush()
    connection.close()
