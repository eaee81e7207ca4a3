package javax.servlet.http;
public interface HttpServletResponse { void setContentType(String t); java.io.PrintWriter getWriter() throws java.io.IOException; }
