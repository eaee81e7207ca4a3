package javax.servlet.http;
public abstract class HttpServlet {}
